#include "NimbrelTestSupport.h"

#include <foundation/Foundation.h>
#include <uikit/UIColor.h>
#include <uikit/UIView.h>
#include <uikit/UIViewController.h>

#include <Extensions/Extensions.h>

#include <vector>

using namespace nimbrel::test;

namespace {

class ExtensionsTest : public testing::Test {
protected:
    // Tests that share a process install again and again, so installExtensions has to bear
    // repeated calls.
    void SetUp() override { installExtensions(); }

    // The block receives the element, its index and a stop flag, and returns the object to
    // collect.
    static Ref<NSArray> map(NSArray* array, const NSArrayMapBlock& block)
    {
        return msgSend<Ref<NSArray>>(array, NIM_SEL("mapObjectsUsingBlock:"), block);
    }
};

TEST_F(ExtensionsTest, MapOfAnEmptyArrayCallsNothing)
{
    int calls = 0;
    Ref<NSArray> mapped = map(NSArray::array().get(), [&](Object* element, NSUInteger, bool*) -> Ref<Object> {
        ++calls;
        return element;
    });
    // An empty input still gives an array, not null.
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->count(), 0u);
    EXPECT_EQ(calls, 0);
}

TEST_F(ExtensionsTest, MapGivesOneResultPerElementInOrder)
{
    Ref<NSArray> names = NSArray::arrayWithObjects({ NS("a"), NS("b"), NS("c") });
    std::vector<NSUInteger> indexes;
    Ref<NSArray> mapped = map(names.get(), [&](Object* element, NSUInteger index, bool*) -> Ref<Object> {
        indexes.push_back(index);
        return static_cast<NSString*>(element)->stringByAppendingString(NS("!"));
    });
    ASSERT_EQ(mapped->count(), 3u);
    EXPECT_EQ(text(static_cast<NSString*>(mapped->objectAtIndex(0))), "a!");
    EXPECT_EQ(text(static_cast<NSString*>(mapped->objectAtIndex(2))), "c!");
    EXPECT_EQ(indexes, (std::vector<NSUInteger> { 0, 1, 2 }));
    // The mutable array itself is what comes back.
    EXPECT_TRUE(mapped->isKindOfClass(NSMutableArray::staticClass()));
}

TEST_F(ExtensionsTest, MapStopsAfterTheElementThatSetTheFlag)
{
    Ref<NSArray> names = NSArray::arrayWithObjects({ NS("a"), NS("b"), NS("c") });
    int calls = 0;
    Ref<NSArray> mapped = map(names.get(), [&](Object* element, NSUInteger index, bool* stop) -> Ref<Object> {
        ++calls;
        // Set at index 1, the flag lets the result for b be collected but keeps c from being
        // visited: two calls, two results.
        if (index == 1)
            *stop = true;
        return element;
    });
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(mapped->count(), 2u);
    EXPECT_EQ(text(static_cast<NSString*>(mapped->objectAtIndex(1))), "b");
}

TEST_F(ExtensionsTest, MapLeavesOutNullResults)
{
    Ref<NSArray> names = NSArray::arrayWithObjects({ NS("a"), NS("b"), NS("c") });
    Ref<NSArray> mapped = map(
        names.get(), [](Object* element, NSUInteger index, bool*) -> Ref<Object> { return index == 1 ? nullptr : Ref<Object>(element); });
    // The null result leaves no gap: c moves from index 2 to index 1.
    ASSERT_EQ(mapped->count(), 2u);
    EXPECT_EQ(text(static_cast<NSString*>(mapped->objectAtIndex(0))), "a");
    EXPECT_EQ(text(static_cast<NSString*>(mapped->objectAtIndex(1))), "c");
}

// The expected components are fractions of 255, so the pair 88 is 136 / 255.
struct HexCase {
    const char* text;
    double red;
    double green;
    double blue;
};

class HexStringTest : public ExtensionsTest, public testing::WithParamInterface<HexCase> { };

TEST_P(HexStringTest, ColourFromHexString)
{
    const HexCase& c = GetParam();
    Ref<UIColor> color = msgSend<Ref<UIColor>>(UIColor::staticClass(), NIM_SEL("colorFromHexString:"), string(c.text).get());
    ASSERT_NE(color, nullptr);
    // These start outside the range of a component, so one that getRed leaves unwritten cannot
    // pass for an expected 0.
    double red = -1, green = -1, blue = -1, alpha = -1;
    color->getRed(&red, &green, &blue, &alpha);
    EXPECT_DOUBLE_EQ(red, c.red);
    EXPECT_DOUBLE_EQ(green, c.green);
    EXPECT_DOUBLE_EQ(blue, c.blue);
    EXPECT_DOUBLE_EQ(alpha, 1.0);
}

// The components are the low 24 bits of the scanned number: red in bits 16 to 23, green in 8 to
// 15, blue in 0 to 7. Thus 0xFFF is 0x000FFF, which gives red 0, green 15 and blue 255, and F8800
// is 0x0F8800, which gives red 15, green 136 and blue 0.
INSTANTIATE_TEST_SUITE_P(Texts, HexStringTest,
    testing::Values(HexCase { "#FF8800", 1.0, 136 / 255.0, 0 }, HexCase { "#ff8800", 1.0, 136 / 255.0, 0 },
        // No short form: #FFF reads 0xFFF.
        HexCase { "#FFF", 0, 15 / 255.0, 1.0 },
        // The leading pair of eight digits is dropped, so no alpha.
        HexCase { "#80102030", 16 / 255.0, 32 / 255.0, 48 / 255.0 },
        // Without the number sign the first digit is skipped all the same: F8800.
        HexCase { "FF8800", 15 / 255.0, 136 / 255.0, 0 },
        // The scanner's own rules: white space, a 0x prefix, a stop at the first non-digit, and
        // the largest 32-bit value when the digits overflow.
        HexCase { "# 0x0000FF", 0, 0, 1.0 }, HexCase { "#12g456", 0, 0, 0x12 / 255.0 }, HexCase { "#123456789", 1.0, 1.0, 1.0 },
        HexCase { "#", 0, 0, 0 }, HexCase { "#zz", 0, 0, 0 }, HexCase { "", 0, 0, 0 }),
    // The text spelled out in letters and digits: "#ff8800" is Hashff8800, "" is Empty.
    [](const testing::TestParamInfo<HexCase>& tested) {
        // Test names may not hold a number sign or a space and must be unique. "# 0x0000FF"
        // becomes HashSpace0x0000FF, and "#FF8800" stays apart from "FF8800" as HashFF8800.
        std::string name;
        for (const char* c = tested.param.text; *c; ++c)
            name += *c == '#' ? std::string("Hash") : *c == ' ' ? std::string("Space") : std::string(1, *c);
        return name.empty() ? std::string("Empty") : name;
    });

TEST_F(ExtensionsTest, ParentViewControllerWalksToTheNearestController)
{
    Ref<UIViewController> controller = make<UIViewController>();
    controller->init();
    UIView* root = controller->view();
    Ref<UIView> middle = make<UIView>();
    middle->init();
    Ref<UIView> deep = make<UIView>();
    deep->init();
    root->addSubview(middle);
    middle->addSubview(deep);
    Ref<UIView> loose = make<UIView>();
    loose->init();

    struct Case {
        const char* name;
        UIView* view;
        UIViewController* expected;
    };
    const Case cases[] = {
        { "root view", root, controller.get() },
        { "two levels down", deep.get(), controller.get() },
        { "in no controller's tree", loose.get(), nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(msgSend<Ref<UIViewController>>(c.view, NIM_SEL("parentViewController")).get(), c.expected);
    }

    // The nearest wins: a child controller's root view inside the first.
    Ref<UIViewController> child = make<UIViewController>();
    child->init();
    Ref<UIView> inChild = make<UIView>();
    inChild->init();
    child->view()->addSubview(inChild);
    deep->addSubview(child->view());
    EXPECT_EQ(msgSend<Ref<UIViewController>>(inChild.get(), NIM_SEL("parentViewController")).get(), child.get());
}

TEST_F(ExtensionsTest, InstallingAgainAddsNothingAndKeepsTheMethods)
{
    // SetUp has already installed the methods, so this is the extension's implementation, and the
    // second install must leave the same pointer in place.
    IMP before = class_getMethodImplementation(NSArray::staticClass(), NIM_SEL("mapObjectsUsingBlock:"));
    installExtensions();
    EXPECT_EQ(class_getMethodImplementation(NSArray::staticClass(), NIM_SEL("mapObjectsUsingBlock:")), before);
    // colorFromHexString: is sent to the class itself, so it is looked up on the metaclass;
    // parentViewController belongs to instances and is looked up on the class.
    EXPECT_TRUE(class_respondsToSelector(UIColor::staticClass()->metaclass(), NIM_SEL("colorFromHexString:")));
    EXPECT_TRUE(class_respondsToSelector(UIView::staticClass(), NIM_SEL("parentViewController")));
    // Subclasses answer too: a mutable array maps.
    Ref<NSMutableArray> mutableArray = NSMutableArray::array();
    mutableArray->addObject(NS("x"));
    EXPECT_EQ(map(mutableArray.get(), [](Object* element, NSUInteger, bool*) -> Ref<Object> { return element; })->count(), 1u);
}

}
