// Controls and buttons: target-action through the run time (with hooks and overrides applying),
// the events a pair listens for, the state's look, and the placing of a button's image view.

#include "UIKitTestSupport.h"

#include <substrate/Substrate.h>

namespace {

using namespace uikit_test;

// A target class made at run time, as SpringBoard's and the extension's classes are, with an
// action of each shape an action can have.
std::vector<std::string> g_actions;

// Each action appends one string to g_actions, so a test sees which actions ran, in what order and
// how often by comparing the whole vector.
void actionWithNothing(id, SEL) { g_actions.push_back("nothing"); }
// The sender's run-time class name goes into the string, so "sender UIButton" proves that the
// control passed itself; a null sender is written out instead of being dereferenced.
void actionWithSender(id, SEL, Object* sender) { g_actions.push_back(sender ? "sender " + sender->isa()->name() : "sender null"); }
void actionWithSenderAndEvent(id, SEL, Object* sender, Object* event)
{
    g_actions.push_back(std::string("sender and event ") + (sender ? sender->isa()->name() : "null") + (event ? " event" : " no event"));
}

// The class is built once, on the first call, and held in a function-local static, because a class
// name can be registered with the run time only once per process while many tests ask for it.
Class targetClass()
{
    static Class cls = [] {
        Class made = objc_allocateClassPair(NSObject::staticClass(), "ActionTarget", 0);
        objc_registerClassPair(made);
        // The type string has to match the function: v for the void return, @ for self, : for the
        // selector, then one more @ for each object argument, as many as the selector has colons.
        class_addMethod(made, NIM_SEL("closeApp"), rt::makeIMP<&actionWithNothing>(), "v@:");
        class_addMethod(made, NIM_SEL("tapped:"), rt::makeIMP<&actionWithSender>(), "v@:@");
        class_addMethod(made, NIM_SEL("tapped:forEvent:"), rt::makeIMP<&actionWithSenderAndEvent>(), "v@:@@");
        return made;
    }();
    return cls;
}

// MSHookMessageEx stores here the implementation that closeApp had before the hook; hookedCloseApp
// calls through it, so it must be filled before the hook first runs.
IMP g_previousCloseApp = nullptr;
void hookedCloseApp(id self, SEL cmd)
{
    // Recorded before the call through, which fixes the expected order: "hook", then "nothing"
    // from the earlier implementation.
    g_actions.push_back("hook");
    rt::callIMP<void>(g_previousCloseApp, self, cmd);
}

Class hookedTargetClass()
{
    static Class cls = [] {
        // The hook goes on a subclass that inherits closeApp. Classes last for the whole process,
        // so hooking ActionTarget itself would change what every later test with a plain target
        // hears.
        Class made = objc_allocateClassPair(targetClass(), "HookedActionTarget", 0);
        objc_registerClassPair(made);
        MSHookMessageEx(made, NIM_SEL("closeApp"), rt::makeIMP<&hookedCloseApp>(), &g_previousCloseApp);
        return made;
    }();
    return cls;
}

// Members are public because the case table's lambdas reach them through a Controls&, which
// protected access would not allow from the derived test classes.
class Controls : public UIKitTest {
public:
    void SetUp() override
    {
        UIKitTest::SetUp();
        // The list is a global that outlives each fixture, so it is emptied here or one test's
        // actions would show up in the next.
        g_actions.clear();
        target = targetClass()->createInstance();
        button = UIButton::buttonWithType(UIButtonTypeCustom);
    }

    // The reference that keeps the target alive; one case clears it to make the target go away
    // while the button still lists it.
    Ref<Object> target;
    Ref<UIButton> button;
};

TEST_F(Controls, ActionsReachTheirTargetsThroughTheRunTime)
{
    // One row: setUp registers pairs on a fresh fixture, sent is the event mask then fired, and
    // heard is the complete list expected, where an empty list means that no action ran.
    struct Case {
        const char* what;
        std::function<void(Controls&)> setUp;
        UIControlEvents sent;
        std::vector<std::string> heard;
    };
    constexpr UIControlEvents upInside = UIControlEventTouchUpInside;
    Case cases[] = {
        { "no argument", [](Controls& t) { t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), upInside); }, upInside, { "nothing" } },
        { "the sender", [](Controls& t) { t.button->addTarget(t.target.get(), NIM_SEL("tapped:"), upInside); }, upInside,
            { "sender UIButton" } },
        { "the sender and no event", [](Controls& t) { t.button->addTarget(t.target.get(), NIM_SEL("tapped:forEvent:"), upInside); },
            upInside, { "sender and event UIButton no event" } },
        { "touch-up-inside is 64", [](Controls& t) { t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), 64UL); }, 64UL,
            { "nothing" } },
        { "another event is not sent",
            [](Controls& t) { t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), UIControlEventTouchDown); }, upInside, {} },
        { "a mask of several reaches each pair once",
            [](Controls& t) {
                // Both bits of this pair's mask are in the mask sent, yet it must be heard once;
                // the second pair matches on one bit and follows in the order added.
                t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), UIControlEventTouchDown | upInside);
                t.button->addTarget(t.target.get(), NIM_SEL("tapped:"), upInside);
            },
            UIControlEventTouchDown | upInside, { "nothing", "sender UIButton" } },
        { "the same pair twice is one pair",
            [](Controls& t) {
                t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), upInside);
                t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), upInside);
            },
            upInside, { "nothing" } },
        { "sent while disabled, as the platform does",
            [](Controls& t) {
                t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), upInside);
                t.button->setEnabled(false);
            },
            upInside, { "nothing" } },
        { "a removed pair is not sent",
            [](Controls& t) {
                t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), upInside);
                t.button->removeTarget(t.target.get(), NIM_SEL("closeApp"), upInside);
            },
            upInside, {} },
        { "a hook on the target's class applies",
            [](Controls& t) {
                t.target = hookedTargetClass()->createInstance();
                t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), upInside);
            },
            upInside, { "hook", "nothing" } },
        { "a target that has gone is skipped",
            [](Controls& t) {
                t.button->addTarget(t.target.get(), NIM_SEL("closeApp"), upInside);
                // With the fixture's reference dropped, the empty expectation holds only if the
                // button does not keep its targets alive.
                t.target = nullptr;
            },
            upInside, {} },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs again for each row, on top of the call the framework makes before the test body, so
        // that pairs, disabled state and recorded actions from one row do not reach the next.
        SetUp();
        c.setUp(*this);
        // Sent by selector, so the call takes the run time's dispatch and not a direct C++ call.
        msgSend<void>(button, NIM_SEL("sendActionsForControlEvents:"), c.sent);
        EXPECT_EQ(g_actions, c.heard);
    }
}

TEST_F(Controls, ANullTargetSendsUpTheResponderChain)
{
    // The button's superview's next responder, a controller whose class answers the action.
    Class controllerClass = [] {
        static Class cls = [] {
            Class made = objc_allocateClassPair(UIViewController::staticClass(), "ActionController", 0);
            objc_registerClassPair(made);
            class_addMethod(made, NIM_SEL("closeApp"), rt::makeIMP<&actionWithNothing>(), "v@:");
            return made;
        }();
        return cls;
    }();
    Ref<UIViewController> controller = objectCast<UIViewController>(controllerClass->createInstance().get());
    controller->view()->addSubview(button);
    // The fixture's own target is never registered here, so the single "nothing" can come only
    // from the controller, found by going from the button to its superview and on.
    button->addTarget(nullptr, NIM_SEL("closeApp"), UIControlEventTouchUpInside);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(g_actions, std::vector<std::string> { "nothing" });
}

TEST_F(Controls, StateAndItsLook)
{
    button->setImage(UIImage::systemImageNamed(NS("arrow.left")), UIControlStateNormal);
    button->setTintColor(UIColor::whiteColor());
    // A bare pointer taken from a temporary Ref: it relies on the button keeping this same image
    // view through all the state changes below.
    UIImageView* image = msgSend<Ref<UIImageView>>(button, NIM_SEL("imageView")).get();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->layer()->contentsSymbol(), "arrow.left");
    // Reads the layer afresh on each call, so every check sees the tint of the current state.
    auto tint = [&] { return image->layer()->contentsTintColor()->components(); };
    EXPECT_EQ(tint(), (CGColorComponents { 1, 1, 1, 1 }));

    msgSend<void>(button, NIM_SEL("setHighlighted:"), true);
    EXPECT_TRUE(msgSend<bool>(button, NIM_SEL("isHighlighted")));
    EXPECT_EQ(button->state(), UIControlStateHighlighted);
    // Highlighting lowers the colour and leaves alpha at 1, while disabling lowers alpha; only
    // "less than 1" is checked, so the exact amounts may change.
    EXPECT_LT(tint().red, 1) << "highlighted: the image dimmed";
    EXPECT_DOUBLE_EQ(tint().alpha, 1);

    // The state is a mask of bits, so highlighting is cleared first; otherwise the comparison with
    // the disabled state alone would fail.
    msgSend<void>(button, NIM_SEL("setHighlighted:"), false);
    msgSend<void>(button, NIM_SEL("setEnabled:"), false);
    EXPECT_FALSE(msgSend<bool>(button, NIM_SEL("isEnabled")));
    EXPECT_EQ(button->state(), UIControlStateDisabled);
    EXPECT_LT(tint().alpha, 1) << "disabled: the image faded";

    msgSend<void>(button, NIM_SEL("setEnabled:"), true);
    EXPECT_EQ(tint(), (CGColorComponents { 1, 1, 1, 1 }));

    // A state with an image of its own shows it; the others fall back to the normal one.
    button->setImage(UIImage::systemImageNamed(NS("xmark")), UIControlStateHighlighted);
    button->setHighlighted(true);
    EXPECT_EQ(image->layer()->contentsSymbol(), "xmark");
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(image->layer()->contentsSymbol(), "arrow.left");
}

struct PlacementCase {
    // Also the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    UIControlContentHorizontalAlignment horizontal;
    UIControlContentVerticalAlignment vertical;
    // In the order top, left, bottom, right: { 4, 6, 0, 0 } moves a left and top aligned image to
    // x 6, y 4.
    UIEdgeInsets insets;
    CGRect expected; // the image view, in a 48-point button with a 20-point symbol
};

class ButtonPlacement : public Controls, public testing::WithParamInterface<PlacementCase> { };

TEST_P(ButtonPlacement, ImageViewIsPlacedByAlignmentsAndInsets)
{
    const PlacementCase& c = GetParam();
    button->setImage(UIImage::systemImageNamed(NS("magnifyingglass")), UIControlStateNormal);
    msgSend<void>(button, NIM_SEL("setContentHorizontalAlignment:"), c.horizontal);
    msgSend<void>(button, NIM_SEL("setContentVerticalAlignment:"), c.vertical);
    msgSend<void>(button, NIM_SEL("setImageEdgeInsets:"), c.insets);
    Ref<UIView> host = makeView(CGRectMake(0, 0, 100, 100));
    host->addSubview(button);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Fixes the button at 48 by 48 in the host's corner; the expected frames are worked out from
    // that size.
    activate({ button->widthAnchor()->constraintEqualToConstant(48).get(), button->heightAnchor()->constraintEqualToConstant(48).get(),
        button->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor()).get(),
        button->topAnchor()->constraintEqualToAnchor(host->topAnchor()).get() });
    expectRect(button->imageView()->frame(), c.expected);
}

// Without fill the image keeps its 20 points: centred gives (48 - 20) / 2 = 14, and right and
// bottom give 48 - 3 - 20 = 25 and 48 - 2 - 20 = 26. The axes are independent: the last case fills
// 48 - 5 - 5 = 38 across and stays 20 high at 14.
INSTANTIATE_TEST_SUITE_P(Alignments, ButtonPlacement,
    testing::Values(
        // Both fill: the bounds less the insets.
        PlacementCase { "fillInsetTen", UIControlContentHorizontalAlignmentFill, UIControlContentVerticalAlignmentFill, { 10, 10, 10, 10 },
            { 10, 10, 28, 28 } },
        PlacementCase {
            "fillNoInsets", UIControlContentHorizontalAlignmentFill, UIControlContentVerticalAlignmentFill, {}, { 0, 0, 48, 48 } },
        PlacementCase {
            "centred", UIControlContentHorizontalAlignmentCenter, UIControlContentVerticalAlignmentCenter, {}, { 14, 14, 20, 20 } },
        PlacementCase { "leftTopInset", UIControlContentHorizontalAlignmentLeft, UIControlContentVerticalAlignmentTop, { 4, 6, 0, 0 },
            { 6, 4, 20, 20 } },
        PlacementCase { "rightBottomInset", UIControlContentHorizontalAlignmentRight, UIControlContentVerticalAlignmentBottom,
            { 0, 0, 2, 3 }, { 25, 26, 20, 20 } },
        PlacementCase { "fillAcrossCentredDown", UIControlContentHorizontalAlignmentFill, UIControlContentVerticalAlignmentCenter,
            { 0, 5, 0, 5 }, { 5, 14, 38, 20 } }),
    [](const testing::TestParamInfo<PlacementCase>& tested) { return std::string(tested.param.name); });

}
