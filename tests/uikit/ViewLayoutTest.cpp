// Layout through views: conflicts broken with one system-log line, natural sizes of labels,
// image views and stack views used where nothing else decides, views that translate their
// masks keeping their frames, and the layout pass sending updateConstraints and layoutSubviews
// through the run time before a frame is read.

#include "UIKitTestSupport.h"

#include <substrate/Substrate.h>

#include <map>
#include <regex>

namespace {

using namespace uikit_test;

class ViewLayout : public UIKitTest {
public:
    void SetUp() override
    {
        UIKitTest::SetUp();
        host = makeView(CGRectMake(0, 0, 390, 844));
    }

    Ref<UIView> constrained()
    {
        Ref<UIView> view = makeView();
        host->addSubview(view);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        return view;
    }

    Ref<UIView> host;
};

// Formats a pointer the way the log line must show it, so that a test can look for one particular
// view. 32 characters leave room for a 64-bit address in hexadecimal with its prefix.
std::string addressOf(const Object* object)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<const void*>(object));
    return text;
}

TEST_F(ViewLayout, AConflictIsBrokenWithOneLineNamingBothViews)
{
    Ref<UIView> lower = constrained();
    Ref<UIView> upper = constrained();
    SystemLogCapture log;
    activate({
        lower->topAnchor()->constraintEqualToAnchor(host->topAnchor(), 500).get(),
        lower->heightAnchor()->constraintEqualToConstant(300).get(),
        upper->bottomAnchor()->constraintEqualToAnchor(lower->topAnchor(), -32).get(),
        upper->topAnchor()->constraintEqualToAnchor(host->topAnchor(), 100).get(),
        // Contradicts the three before it: they make the upper view 368 tall.
        upper->heightAnchor()->constraintEqualToConstant(200).get(),
    });
    CGRect frame = upper->frame();
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string& line = log.lines[0];
    EXPECT_NE(line.find("Unable to simultaneously satisfy constraints"), std::string::npos) << line;
    EXPECT_NE(line.find("UIView:" + addressOf(upper.get()) + ".height == 200"), std::string::npos) << "names the broken one: " << line;
    EXPECT_NE(line.find("UIView:" + addressOf(lower.get())), std::string::npos) << "names the other view: " << line;
    // The earlier constraints hold: top 100, bottom 500 - 32.
    EXPECT_DOUBLE_EQ(frame.origin.y, 100);
    EXPECT_DOUBLE_EQ(frame.size.height, 368);
    // Laying out again says nothing more.
    host->setNeedsLayout();
    host->layoutIfNeeded();
    EXPECT_EQ(log.lines.size(), 1u);
}

// Two failures at two stages: one constraint cannot be made at all, the other can be made but not
// activated. Neither may throw or stop the test.
TEST_F(ViewLayout, ConstraintsThatCannotBeMadeOrActivatedAreRefusedQuietly)
{
    Ref<UIView> a = constrained();
    Ref<UIView> stranger = makeView();
    DiagnosticCapture diagnostics;
    SystemLogCapture log;
    // A vertical anchor tied to a horizontal one gives null and a diagnostic, so a caller must be
    // ready for a null constraint here.
    Ref<NSLayoutConstraint> mixed = a->topAnchor()->constraintEqualToAnchor(a->leadingAnchor());
    EXPECT_FALSE(mixed) << "x and y anchors do not tie";
    EXPECT_EQ(diagnostics.lines.size(), 1u);
    Ref<NSLayoutConstraint> apart = a->topAnchor()->constraintEqualToAnchor(stranger->topAnchor());
    ASSERT_TRUE(apart);
    // Making a constraint does not look at the tree, as views are often tied before they are
    // added. Activation needs a common ancestor, and without one it leaves the constraint inactive
    // and writes one system-log line.
    apart->setActive(true);
    EXPECT_FALSE(apart->isActive()) << "views of two trees have no common ancestor";
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(ViewLayout, NaturalSizesDecideOnlyWhatNothingElseDoes)
{
    Ref<UILabel> label = make<UILabel>()->init();
    host->addSubview(label);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(UIFont::systemFontOfSize(14, UIFontWeightSemibold));
    label->setText(NS("12"));
    Ref<NSLayoutConstraint> left = label->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 10);
    activate({ left.get(), label->topAnchor()->constraintEqualToAnchor(host->topAnchor(), 20).get() });
    CGSize measured = quartz::measureText("12", { .pointSize = 14, .weight = quartz::FontWeight::Semibold });
    expectRect(label->frame(), CGRectMake(10, 20, measured.width, measured.height));

    // A new text changes the natural size, and the frame follows at the next read.
    label->setText(NS("1234"));
    CGSize longer = quartz::measureText("1234", { .pointSize = 14, .weight = quartz::FontWeight::Semibold });
    expectRect(label->frame(), CGRectMake(10, 20, longer.width, longer.height));

    // So does a new font, for the same text; and the old font brings the old size back.
    label->setFont(UIFont::systemFontOfSize(20));
    CGSize larger = quartz::measureText("1234", { .pointSize = 20 });
    ASSERT_GT(larger.width, longer.width);
    expectRect(label->frame(), CGRectMake(10, 20, larger.width, larger.height));
    label->setFont(UIFont::systemFontOfSize(14, UIFontWeightSemibold));
    expectRect(label->frame(), CGRectMake(10, 20, longer.width, longer.height));

    // A constraint decides the width; the height stays natural.
    activate({ label->trailingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 110).get() });
    expectRect(label->frame(), CGRectMake(10, 20, 100, longer.height));

    // An empty label has no size of its own.
    Ref<UILabel> empty = make<UILabel>()->init();
    host->addSubview(empty);
    empty->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate({ empty->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor()).get(),
        empty->topAnchor()->constraintEqualToAnchor(host->topAnchor()).get() });
    expectRect(empty->frame(), CGRectZero);
}

TEST_F(ViewLayout, ImageViewsTakeTheirImagesSize)
{
    Ref<UIImageView> icon = make<UIImageView>()->initWithImage(UIImage::systemImageNamed(NS("magnifyingglass")).get());
    expectRect(icon->frame(), CGRectMake(0, 0, 20, 20));
    host->addSubview(icon);
    icon->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate({ icon->centerXAnchor()->constraintEqualToAnchor(host->centerXAnchor()).get(),
        icon->centerYAnchor()->constraintEqualToAnchor(host->centerYAnchor()).get() });
    expectRect(icon->frame(), CGRectMake(195 - 10, 422 - 10, 20, 20));
    Ref<CGImage> bitmap = CGImage::create(CGSizeMake(64, 32), 2);
    icon->setImage(UIImage::imageWithCGImage(bitmap.get()));
    expectRect(icon->frame(), CGRectMake(195 - 32, 422 - 16, 64, 32));
}

TEST_F(ViewLayout, ViewsThatTranslateTheirMasksKeepTheirFrames)
{
    Ref<UIView> fixed = makeView(CGRectMake(30, 40, 100, 50));
    host->addSubview(fixed);
    Ref<UIView> inner = makeView();
    fixed->addSubview(inner);
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A constraint that would move the fixed view cannot: it is broken instead.
    SystemLogCapture log;
    activate({
        inner->leadingAnchor()->constraintEqualToAnchor(fixed->leadingAnchor(), 5).get(),
        inner->trailingAnchor()->constraintEqualToAnchor(fixed->trailingAnchor(), -5).get(),
        inner->topAnchor()->constraintEqualToAnchor(fixed->topAnchor()).get(),
        inner->bottomAnchor()->constraintEqualToAnchor(fixed->bottomAnchor()).get(),
        fixed->widthAnchor()->constraintEqualToConstant(300).get(),
    });
    expectRect(fixed->frame(), CGRectMake(30, 40, 100, 50));
    expectRect(inner->frame(), CGRectMake(5, 0, 90, 50));
    EXPECT_EQ(log.lines.size(), 1u);
    // Resizing the fixed view carries the constrained one along.
    fixed->setFrame(CGRectMake(0, 0, 200, 80));
    expectRect(inner->frame(), CGRectMake(5, 0, 190, 80));
}

// The reverse of the test above: once a view is placed by constraints, setting its frame holds
// only until the next layout.
TEST_F(ViewLayout, AFrameGivenByHandToAConstrainedViewIsPutBack)
{
    Ref<UIView> box = constrained();
    activate({ box->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 10).get(),
        box->topAnchor()->constraintEqualToAnchor(host->topAnchor(), 10).get(), box->widthAnchor()->constraintEqualToConstant(50).get(),
        box->heightAnchor()->constraintEqualToConstant(50).get() });
    expectRect(box->frame(), CGRectMake(10, 10, 50, 50));
    box->setFrame(CGRectMake(200, 200, 5, 5));
    // The frame set by hand must also mark layout as needed, or this read would return (200, 200,
    // 5, 5).
    expectRect(box->frame(), CGRectMake(10, 10, 50, 50));
}

TEST_F(ViewLayout, AnUnconstrainedDimensionKeepsItsValue)
{
    Ref<UIView> box = makeView(CGRectMake(7, 8, 40, 30));
    host->addSubview(box);
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate({ box->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 100).get() });
    expectRect(box->frame(), CGRectMake(100, 8, 40, 30));
}

// layoutSubviews and updateConstraints, seen by hooks on a subclass made at run time.
std::map<UIView*, int> g_layouts;
// These counters are shared by every probe and test, so a test clears the one it reads before the
// step it measures.
std::map<UIView*, int> g_updates;
// Holds the bounds at the moment of each layoutSubviews call, before the previous implementation
// runs.
std::vector<CGRect> g_framesSeenInLayout;
IMP g_previousLayoutSubviews = nullptr;
IMP g_previousUpdateConstraints = nullptr;

// Records first and then passes the call on, so the numbers show the view as layout handed it
// over.
void hookedLayoutSubviews(id self, SEL cmd)
{
    auto* view = static_cast<UIView*>(self);
    ++g_layouts[view];
    g_framesSeenInLayout.push_back(view->bounds());
    rt::callIMP<void>(g_previousLayoutSubviews, self, cmd);
}

// Only counts and passes on; the previous implementation must still run for the view to behave as
// usual.
void hookedUpdateConstraints(id self, SEL cmd)
{
    ++g_updates[static_cast<UIView*>(self)];
    rt::callIMP<void>(g_previousUpdateConstraints, self, cmd);
}

// Returns a new view of one shared subclass with both methods hooked. The class is made once,
// because hooking it again would save the hooks as their own previous implementations.
Ref<UIView> makeLayoutProbe()
{
    static Class cls = [] {
        Class made = objc_allocateClassPair(UIView::staticClass(), "LayoutProbeView", 0);
        objc_registerClassPair(made);
        MSHookMessageEx(made, NIM_SEL("layoutSubviews"), rt::makeIMP<&hookedLayoutSubviews>(), &g_previousLayoutSubviews);
        MSHookMessageEx(made, NIM_SEL("updateConstraints"), rt::makeIMP<&hookedUpdateConstraints>(), &g_previousUpdateConstraints);
        return made;
    }();
    Ref<UIView> view = objectCast<UIView>(cls->createInstance().get());
    view->init();
    return view;
}

TEST_F(ViewLayout, LayoutSubviewsRunsWhenTheSizeChangesOrItIsAskedFor)
{
    Ref<UIView> probe = makeLayoutProbe();
    host->addSubview(probe);
    probe->setTranslatesAutoresizingMaskIntoConstraints(false);
    Ref<NSLayoutConstraint> left = probe->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor());
    Ref<NSLayoutConstraint> width = probe->widthAnchor()->constraintEqualToConstant(100);
    activate({ left.get(), width.get(), probe->topAnchor()->constraintEqualToAnchor(host->topAnchor()).get(),
        probe->heightAnchor()->constraintEqualToConstant(40).get() });
    probe->frame();
    g_framesSeenInLayout.clear();

    struct Step {
        const char* what;
        std::function<void()> act;
        int layouts;
    };
    Step steps[] = {
        { "nothing changed", [] {}, 0 },
        { "a move alone", [&] { left->setConstant(25); }, 0 },
        { "a new size", [&] { width->setConstant(120); }, 1 },
        { "asked for", [&] { probe->setNeedsLayout(); }, 1 },
        { "asked twice, laid out once",
            [&] {
                probe->setNeedsLayout();
                probe->setNeedsLayout();
            },
            1 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        g_layouts.clear();
        step.act();
        EXPECT_EQ(g_layouts[probe.get()], 0) << "nothing runs before the read";
        probe->frame();
        EXPECT_EQ(g_layouts[probe.get()], step.layouts);
    }
    // The frame was current when layoutSubviews ran.
    ASSERT_FALSE(g_framesSeenInLayout.empty());
    expectRect(g_framesSeenInLayout.front(), CGRectMake(0, 0, 120, 40));
}

TEST_F(ViewLayout, UpdateConstraintsRunsBeforeTheLayoutThatNeedsIt)
{
    Ref<UIView> probe = makeLayoutProbe();
    host->addSubview(probe);
    g_updates.clear();
    probe->setNeedsUpdateConstraints();
    EXPECT_TRUE(probe->needsUpdateConstraints());
    host->frame();
    EXPECT_EQ(g_updates[probe.get()], 1);
    EXPECT_FALSE(probe->needsUpdateConstraints());
    // updateConstraintsIfNeeded does nothing when nothing was asked for.
    probe->updateConstraintsIfNeeded();
    EXPECT_EQ(g_updates[probe.get()], 1);
}

// A layoutSubviews that always asks for another pass.
void restlessLayoutSubviews(id self, SEL) { static_cast<UIView*>(self)->setNeedsLayout(); }

TEST_F(ViewLayout, ALayoutThatNeverSettlesIsCutOffWithOneLine)
{
    static Class cls = [] {
        Class made = objc_allocateClassPair(UIView::staticClass(), "RestlessView", 0);
        objc_registerClassPair(made);
        class_addMethod(made, NIM_SEL("layoutSubviews"), rt::makeIMP<&restlessLayoutSubviews>(), "v@:");
        return made;
    }();
    Ref<UIView> restless = objectCast<UIView>(cls->createInstance().get());
    restless->init();
    host->addSubview(restless);
    SystemLogCapture log;
    restless->frame();
    restless->frame();
    ASSERT_EQ(log.lines.size(), 1u) << "said once, however often it happens";
    EXPECT_NE(log.lines[0].find("Layout did not settle"), std::string::npos);
    // Taking the restless view away lets layout settle again: a view that asks is laid out once.
    restless->removeFromSuperview();
    restless = nullptr;
    Ref<UIView> probe = makeLayoutProbe();
    host->addSubview(probe);
    g_layouts.clear();
    probe->frame();
    EXPECT_EQ(g_layouts[probe.get()], 1);
}

// Stack views: arranged views end to end along the axis, aligned across it.
struct StackCase {
    // Becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
    const char* name;
    UILayoutConstraintAxis axis;
    UIStackViewAlignment alignment;
    double spacing;
    // This one is in the host's coordinates, while the two frames below are in the stack's own.
    CGRect stack; // in the 200 by 200 host, the stack centred
    CGRect first; // 24 by 24 (constant constraints)
    CGRect second; // 40 by 10 (a natural size)
};

// Runs the same two views through each axis, alignment and spacing.
class StackViews : public UIKitTest, public testing::WithParamInterface<StackCase> { };

// A view whose natural size is 40 by 10.
Ref<UIView> makeNaturalView()
{
    Ref<UIImageView> view = make<UIImageView>()->init();
    view->setImage(UIImage::imageWithCGImage(CGImage::create(CGSizeMake(40, 10), 1).get()));
    return view;
}

TEST_P(StackViews, ArrangeEndToEndAndAlign)
{
    const StackCase& c = GetParam();
    Ref<UIView> host = makeView(CGRectMake(0, 0, 200, 200));
    Ref<UIStackView> stack = make<UIStackView>()->init();
    host->addSubview(stack);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->setAxis(c.axis);
    stack->setAlignment(c.alignment);
    stack->setSpacing(c.spacing);
    Ref<UIView> first = makeView();
    Ref<UIView> second = makeNaturalView();
    stack->addArrangedSubview(first);
    stack->addArrangedSubview(second);
    EXPECT_FALSE(second->translatesAutoresizingMaskIntoConstraints()) << "arranged views are placed by the stack";
    activate({ stack->centerXAnchor()->constraintEqualToAnchor(host->centerXAnchor()).get(),
        stack->centerYAnchor()->constraintEqualToAnchor(host->centerYAnchor()).get(),
        first->widthAnchor()->constraintEqualToConstant(24).get(), first->heightAnchor()->constraintEqualToConstant(24).get() });
    expectRect(stack->frame(), c.stack);
    expectRect(first->frame(), c.first);
    expectRect(second->frame(), c.second);
}

// Along the axis the stack is 24 + spacing + the second's length; across, the larger of 24 and
// the second's breadth.
INSTANTIATE_TEST_SUITE_P(Arrangements, StackViews,
    testing::Values(
        // Vertical: 40 wide (the second), 24 + 10 = 34 tall, at (80, 83).
        StackCase { "verticalCentre", UILayoutConstraintAxisVertical, UIStackViewAlignmentCenter, 0, { 80, 83, 40, 34 }, { 8, 0, 24, 24 },
            { 0, 24, 40, 10 } },
        StackCase { "verticalLeading", UILayoutConstraintAxisVertical, UIStackViewAlignmentLeading, 0, { 80, 83, 40, 34 }, { 0, 0, 24, 24 },
            { 0, 24, 40, 10 } },
        StackCase { "verticalTrailingSpaced", UILayoutConstraintAxisVertical, UIStackViewAlignmentTrailing, 6, { 80, 80, 40, 40 },
            { 16, 0, 24, 24 }, { 0, 30, 40, 10 } },
        // Horizontal: 24 + 40 = 64 wide, 24 tall, at (68, 88).
        StackCase { "horizontalCentre", UILayoutConstraintAxisHorizontal, UIStackViewAlignmentCenter, 0, { 68, 88, 64, 24 },
            { 0, 0, 24, 24 }, { 24, 7, 40, 10 } },
        StackCase { "horizontalBottom", UILayoutConstraintAxisHorizontal, UIStackViewAlignmentBottom, 0, { 68, 88, 64, 24 },
            { 0, 0, 24, 24 }, { 24, 14, 40, 10 } },
        StackCase { "horizontalTopSpaced", UILayoutConstraintAxisHorizontal, UIStackViewAlignmentTop, 10, { 63, 88, 74, 24 },
            { 0, 0, 24, 24 }, { 34, 0, 40, 10 } }),
    [](const testing::TestParamInfo<StackCase>& tested) { return std::string(tested.param.name); });

using StackView = UIKitTest;

TEST_F(StackView, ASymbolOverALabelCentredInItsParent)
{
    // A vertical, centred stack of a 24-point symbol over a label 17 high, centred in a
    // 60-point square.
    Ref<UIView> cell = makeView(CGRectMake(0, 0, 60, 60));
    Ref<UIStackView> stack = make<UIStackView>()->init();
    Ref<UIImageView> icon = make<UIImageView>()->init();
    icon->setImage(UIImage::systemImageNamed(NS("magnifyingglass")));
    icon->setContentMode(UIViewContentModeScaleAspectFit);
    Ref<UILabel> counter = make<UILabel>()->init();
    counter->setFont(UIFont::systemFontOfSize(14, UIFontWeightSemibold));
    counter->setText(NS("0"));
    cell->addSubview(stack);
    stack->setAxis(UILayoutConstraintAxisVertical);
    stack->setAlignment(UIStackViewAlignmentCenter);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->addArrangedSubview(icon);
    stack->addArrangedSubview(counter);
    Ref<NSLayoutConstraint> counterHeight = counter->heightAnchor()->constraintEqualToConstant(17);
    activate({ stack->centerXAnchor()->constraintEqualToAnchor(cell->centerXAnchor()).get(),
        stack->centerYAnchor()->constraintEqualToAnchor(cell->centerYAnchor()).get(),
        icon->widthAnchor()->constraintEqualToConstant(24).get(), icon->heightAnchor()->constraintEqualToConstant(24).get(),
        counterHeight.get() });
    double digit = quartz::measureText("0", { .pointSize = 14, .weight = quartz::FontWeight::Semibold }).width;
    ASSERT_LT(digit, 24);
    // 24 wide, 24 + 17 = 41 tall, centred: (18, 9.5).
    expectRect(stack->frame(), CGRectMake(18, 9.5, 24, 41));
    expectRect(icon->frame(), CGRectMake(0, 0, 24, 24));
    expectRect(counter->frame(), CGRectMake((24 - digit) / 2, 24, digit, 17));

    // A new size constant of an arranged view is what the stack measures it by from then on:
    // 24 + 20 = 44 tall.
    counterHeight->setConstant(20);
    expectRect(stack->frame(), CGRectMake(18, 8, 24, 44));
    counterHeight->setConstant(17);
    expectRect(stack->frame(), CGRectMake(18, 9.5, 24, 41));

    // A hidden arranged view takes no room.
    counter->setHidden(true);
    expectRect(stack->frame(), CGRectMake(18, 18, 24, 24));
    counter->setHidden(false);
    // A view taken out of the stack's subviews leaves the arrangement.
    counter->removeFromSuperview();
    EXPECT_EQ(stack->arrangedSubviews()->count(), 1u);
    expectRect(stack->frame(), CGRectMake(18, 18, 24, 24));
}

}

// A transform moves no view in layout, but the safe area of a view inside the transformed one
// is measured where it stands in the window, so its guide follows; guides elsewhere stay.
TEST_F(ViewLayout, SafeAreaGuidesInsideATransformedViewFollowIt)
{
    Ref<UIWindow> window = makeWindow();
    Ref<UIView> moved = makeView(CGRectMake(0, 0, 390, 844));
    Ref<UIView> inside = makeView(CGRectMake(0, 0, 390, 844));
    Ref<UIView> beside = makeView(CGRectMake(0, 0, 390, 844));
    window->addSubview(moved);
    window->addSubview(beside);
    moved->addSubview(inside);
    UILayoutGuide* insideGuide = inside->safeAreaLayoutGuide();
    UILayoutGuide* besideGuide = beside->safeAreaLayoutGuide();
    window->layoutIfNeeded();
    expectRect(insideGuide->layoutFrame(), CGRectMake(0, 47, 390, 763));

    // Half the size about the centre: the view stands from y = 211 to 633 in the window, wholly
    // inside the safe area.
    moved->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
    window->layoutIfNeeded();
    expectRect(insideGuide->layoutFrame(), CGRectMake(0, 0, 390, 844));
    expectRect(besideGuide->layoutFrame(), CGRectMake(0, 47, 390, 763));
    expectRect(moved->frame(), CGRectMake(97.5, 211, 195, 422));

    moved->setTransform(CGAffineTransformIdentity);
    window->layoutIfNeeded();
    expectRect(insideGuide->layoutFrame(), CGRectMake(0, 47, 390, 763));
}

// A view that layout moves takes the safe areas of the views inside it along, as a transform
// does: the guide inside follows the view into the safe part of the window, and one elsewhere
// stays.
TEST_F(ViewLayout, SafeAreaGuidesInsideAViewThatLayoutMovesFollowIt)
{
    Ref<UIWindow> window = makeWindow();
    Ref<UIView> moved = makeView();
    window->addSubview(moved);
    moved->setTranslatesAutoresizingMaskIntoConstraints(false);
    Ref<NSLayoutConstraint> top = moved->topAnchor()->constraintEqualToAnchor(window->topAnchor());
    activate({ top.get(), moved->leadingAnchor()->constraintEqualToAnchor(window->leadingAnchor()).get(),
        moved->widthAnchor()->constraintEqualToConstant(390).get(), moved->heightAnchor()->constraintEqualToConstant(844).get() });
    Ref<UIView> inside = makeView(CGRectMake(0, 0, 390, 844));
    Ref<UIView> beside = makeView(CGRectMake(0, 0, 390, 844));
    moved->addSubview(inside);
    window->addSubview(beside);
    UILayoutGuide* insideGuide = inside->safeAreaLayoutGuide();
    UILayoutGuide* besideGuide = beside->safeAreaLayoutGuide();
    window->layoutIfNeeded();
    expectRect(insideGuide->layoutFrame(), CGRectMake(0, 47, 390, 763));

    // 100 points down, the view's top is below the 47-point inset, and its bottom (944) is 134
    // points past the safe area's (810).
    top->setConstant(100);
    window->layoutIfNeeded();
    expectRect(moved->frame(), CGRectMake(0, 100, 390, 844));
    expectRect(insideGuide->layoutFrame(), CGRectMake(0, 0, 390, 710));
    expectRect(moved->safeAreaLayoutGuide()->layoutFrame(), CGRectMake(0, 0, 390, 710));
    expectRect(besideGuide->layoutFrame(), CGRectMake(0, 47, 390, 763));

    top->setConstant(0);
    window->layoutIfNeeded();
    expectRect(insideGuide->layoutFrame(), CGRectMake(0, 47, 390, 763));
}
