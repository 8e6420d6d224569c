// The view animation calls: the model takes the block's values at once, what is drawn follows
// over the duration along the call's curve or spring, and one completion reports whether the
// animations ran to their ends. Expected values come from the curves' definitions, worked out
// here, not from the animation code.

#include "UIKitTestSupport.h"

#include <cmath>

namespace {

using namespace uikit_test;

// Gives what the layer draws at the clock's current time, where alpha() gives the model. std::get
// throws if the property is held as another type, so the type named must match the property.
double drawnOpacity(UIView* view) { return std::get<double>(view->layer()->presentationValue(CALayerProperty::Opacity)); }
CGAffineTransform drawnTransform(UIView* view)
{
    return std::get<CGAffineTransform>(view->layer()->presentationValue(CALayerProperty::Transform));
}

// A cubic timing curve from (0, 0) to (1, 1) through two control points: the y at which the
// curve's x is the given fraction, found by bisection on the curve's parameter.
double bezier(double x1, double y1, double x2, double y2, double x)
{
    // The cubic Bezier sum with its end points put in: the start's term drops out because that
    // point is 0, and the end's has the factor 1. For control values 0.42 and 0.58 at s = 0.5 it
    // gives 0.1575 + 0.2175 + 0.125 = 0.5.
    auto coordinate = [](double a, double b, double s) { return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s; };
    double low = 0, high = 1;
    // Halving works because x only grows with the parameter while x1 and x2 lie between 0 and 1,
    // as they do in the cases here. A hundred halvings take the interval down to neighbouring
    // doubles, far below the 1e-6 the tests allow.
    for (int i = 0; i < 100; ++i) {
        double mid = (low + high) / 2;
        (coordinate(x1, x2, mid) < x ? low : high) = mid;
    }
    return coordinate(y1, y2, (low + high) / 2);
}

class ViewAnimations : public UIKitTest {
public:
    std::vector<std::string> completions;

    UIViewAnimationCompletion note(std::string name)
    {
        // The name is copied because the handler runs after note() has returned. The time is
        // counted from start as it stands when the handler runs, so a test that sets start anew
        // also moves the zero of its stamps. A delay of 0.5 and a duration of 1 give "fade
        // finished @1.500".
        return [this, name](bool finished) {
            char time[32];
            std::snprintf(time, sizeof time, " %s @%.3f", finished ? "finished" : "cut", clock.now() - start);
            completions.push_back(name + time);
        };
    }
};

TEST_F(ViewAnimations, ModelAtOncePresentationOverTime)
{
    Ref<UIView> view = makeView();
    view->setAlpha(0);
    UIView::animateWithDuration(
        1.0, 0.5, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(1); }, note("fade"));
    EXPECT_DOUBLE_EQ(view->alpha(), 1) << "the model value changes as the call is made, before the delay";

    struct Moment {
        double time;
        double drawn;
    };
    // Linear: the delay draws the start, then the fraction of the duration gone by.
    const Moment moments[] = { { 0, 0 }, { 0.25, 0 }, { 0.5, 0 }, { 0.75, 0.25 }, { 1.0, 0.5 }, { 1.25, 0.75 }, { 1.5, 1 }, { 2, 1 } };
    // The moments ascend because the clock is moved on from one to the next. At 0.75 the delay of
    // 0.5 is over and a quarter of the one second has gone, hence 0.25.
    for (const Moment& m : moments) {
        SCOPED_TRACE("t = " + std::to_string(m.time));
        at(m.time);
        EXPECT_NEAR(drawnOpacity(view.get()), m.drawn, 1e-9);
        EXPECT_DOUBLE_EQ(view->alpha(), 1);
        EXPECT_EQ(completions.size(), m.time >= 1.5 ? 1u : 0u);
    }
    EXPECT_EQ(completions, std::vector<std::string> { "fade finished @1.500" });
}

struct CurveCase {
    const char* name;
    UIViewAnimationOptions options;
    double x1, y1, x2, y2;
};

class ViewAnimationCurves : public ViewAnimations, public testing::WithParamInterface<CurveCase> { };

TEST_P(ViewAnimationCurves, DrawnValuesFollowTheCurveOfTheOptions)
{
    const CurveCase& c = GetParam();
    Ref<UIView> view = makeView();
    view->setAlpha(0);
    UIView::animateWithDuration(
        2.0, 0.0, c.options, [&] { view->setAlpha(1); }, nullptr);
    for (double fraction : { 0.1, 0.3, 0.5, 0.8 }) {
        SCOPED_TRACE("fraction " + std::to_string(fraction));
        at(2.0 * fraction);
        EXPECT_NEAR(drawnOpacity(view.get()), bezier(c.x1, c.y1, c.x2, c.y2, fraction), 1e-6);
    }
}

// The ease-in control points appear with and without BeginFromCurrentState, since that flag shares
// the options word with the curve and must not disturb which curve is read from it.
INSTANTIATE_TEST_SUITE_P(Options, ViewAnimationCurves,
    testing::Values(CurveCase { "easeInOut", UIViewAnimationOptionCurveEaseInOut, 0.42, 0, 0.58, 1 },
        CurveCase { "easeIn", UIViewAnimationOptionCurveEaseIn, 0.42, 0, 1, 1 },
        CurveCase {
            "easeInFromCurrentState", UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionBeginFromCurrentState, 0.42, 0, 1, 1 },
        CurveCase { "easeOut", UIViewAnimationOptionCurveEaseOut, 0, 0, 0.58, 1 },
        CurveCase { "linear", UIViewAnimationOptionCurveLinear, 0, 0, 1, 1 }),
    [](const testing::TestParamInfo<CurveCase>& tested) { return std::string(tested.param.name); });

TEST_F(ViewAnimations, PlainCallsUseTheDefaultCurve)
{
    Ref<UIView> view = makeView();
    view->setAlpha(0);
    // This form names no curve, delay or completion. At 0.03 of 0.1 seconds the fraction is 0.3,
    // and the value must be that of the ease-in-out control points with no delay taken off.
    UIView::animateWithDuration(0.1, [&] { view->setAlpha(1); });
    at(0.03);
    EXPECT_NEAR(drawnOpacity(view.get()), bezier(0.42, 0, 0.58, 1, 0.3), 1e-6);
}

TEST_F(ViewAnimations, SpringCallHandsItsParametersOn)
{
    // A view springing open: scale 0 to 1 over 0.7 seconds after 0.2, damping 0.6, velocity 1.
    Ref<UIView> opening = makeView(CGRectMake(0, 0, 300, 300));
    opening->setTransform(CGAffineTransformMakeScale(0, 0));
    UIView::animateWithDuration(
        0.7, 0.2, 0.6, 1.0, 65536UL,
        [&] {
            opening->setTransform(CGAffineTransformMakeScale(1, 1));
            opening->setAlpha(1);
        },
        note("show"));

    const auto& animations = opening->layer()->animations();
    ASSERT_EQ(animations.size(), 2u) << "transform and opacity";
    for (const Ref<CAAnimation>& animation : animations) {
        auto* spring = objectCast<CASpringAnimation>(animation.get());
        ASSERT_TRUE(spring) << animation->keyPath();
        EXPECT_DOUBLE_EQ(spring->duration(), 0.7);
        EXPECT_DOUBLE_EQ(spring->delay(), 0.2);
        EXPECT_DOUBLE_EQ(spring->dampingRatio(), 0.6);
        EXPECT_DOUBLE_EQ(spring->initialVelocity(), 1.0);
        EXPECT_EQ(spring->options(), 65536UL);
        EXPECT_DOUBLE_EQ(spring->mass(), 1);
        // The spring settles within the duration: within 0.001 of its end from then on.
        EXPECT_LT(std::abs(spring->motion().position(0.7) - 1), 0.001);
    }
    EXPECT_TRUE(CGAffineTransformIsIdentity(opening->transform())) << "the model is the end state at once";

    double peak = 0;
    // Steps of 0.01 gather rounding error, but the loop's condition keeps t from passing 0.9, so
    // the at(0.9) after it never asks for a time already gone by.
    for (double t = 0; t <= 0.9; t += 0.01) {
        at(t);
        double scale = drawnTransform(opening.get()).a;
        if (t < 0.2) {
            EXPECT_EQ(scale, 0) << "still during the delay, t = " << t;
        }
        peak = std::max(peak, scale);
    }
    // From rest, damping 0.6 overshoots by exp(-0.6 * pi / 0.8), about 0.095, for a peak near
    // 1.095. The bound of 1.05 leaves room for a peak that falls between two samples.
    EXPECT_GT(peak, 1.05) << "a spring with damping 0.6 overshoots";
    at(0.9);
    // Exactly 1 and not merely within the spring's 0.001: once the animation is over, the model
    // value is what is drawn.
    EXPECT_DOUBLE_EQ(drawnTransform(opening.get()).a, 1);
    EXPECT_EQ(completions, std::vector<std::string> { "show finished @0.900" });
}

TEST_F(ViewAnimations, ANewAnimationStartsFromWhatIsDrawn)
{
    // A hide in the middle of a show starts where the show had got to.
    Ref<UIView> view = makeView();
    view->setAlpha(0);
    UIView::animateWithDuration(
        1.0, 0.0, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(1); }, note("show"));
    at(0.4);
    UIView::animateWithDuration(
        1.0, 0.0, UIViewAnimationOptionCurveLinear | UIViewAnimationOptionBeginFromCurrentState, [&] { view->setAlpha(0); }, note("hide"));
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
    EXPECT_NEAR(drawnOpacity(view.get()), 0.4, 1e-9);
    at(0.9);
    // Half of the hide's second has gone since 0.4, so half of the 0.4 it started from is left:
    // 0.2.
    EXPECT_NEAR(drawnOpacity(view.get()), 0.4 * (1 - 0.5), 1e-9);
    // One step over both ends. The stamps still read 1.000 and 1.400, so each completion runs with
    // the clock at its own due time and not at the time advanced to.
    at(1.4);
    // The older animation ran to its end for its completion's sake.
    EXPECT_EQ(completions, (std::vector<std::string> { "show finished @1.000", "hide finished @1.400" }));
}

TEST_F(ViewAnimations, CompletionsReportWhetherTheAnimationsRanToTheirEnds)
{
    struct Case {
        const char* what;
        std::function<void(UIView*, ViewAnimations&)> act;
        std::vector<std::string> expected;
    };
    Case cases[] = {
        { "ran to its end",
            [](UIView* v, ViewAnimations& t) {
                UIView::animateWithDuration(
                    0.3, [v] { v->setAlpha(0.5); }, t.note("a"));
            },
            { "a finished @0.300" } },
        { "removed from the layer",
            [](UIView* v, ViewAnimations& t) {
                UIView::animateWithDuration(
                    0.3, [v] { v->setAlpha(0.5); }, t.note("a"));
                t.at(0.1);
                // Taking the animations off cuts them short: the completion gets false at 0.1 and
                // does not wait for 0.3.
                v->layer()->removeAllAnimations();
            },
            { "a cut @0.100" } },
        { "overridden by a set outside any block",
            [](UIView* v, ViewAnimations& t) {
                UIView::animateWithDuration(
                    0.3, [v] { v->setAlpha(0.5); }, t.note("a"));
                t.at(0.1);
                // The set takes over what is drawn but does not cut the animation, whose
                // completion still reports true at 0.3.
                v->setAlpha(0.9);
                EXPECT_DOUBLE_EQ(drawnOpacity(v), 0.9) << "drawn at once";
            },
            { "a finished @0.300" } },
        { "a block that changes nothing",
            [](UIView*, ViewAnimations& t) {
                // With nothing to animate, the completion still waits out delay and duration, 0.2
                // + 0.3.
                UIView::animateWithDuration(
                    0.3, 0.2, 0UL, [] {}, t.note("a"));
            },
            { "a finished @0.500" } },
        { "no block at all", [](UIView*, ViewAnimations& t) { UIView::animateWithDuration(0.25, nullptr, t.note("a")); },
            { "a finished @0.250" } },
        { "a completion that starts an animation",
            [](UIView* v, ViewAnimations& t) {
                UIView::animateWithDuration(
                    0.1, [v] { v->setAlpha(0); },
                    [v, &t](bool) {
                        t.completions.push_back("fade-out done");
                        // Begun at 0.1, when the first fade ended, so it ends at 0.4. drainClock
                        // asks for the next due time afresh after each step and so reaches work
                        // that a completion schedules.
                        UIView::animateWithDuration(
                            0.3, [v] { v->setAlpha(1); }, t.note("fade-in"));
                    });
            },
            { "fade-out done", "fade-in finished @0.400" } },
        { "one completion for every view of a block",
            [](UIView* v, ViewAnimations& t) {
                // The block takes its own reference to this view, as the local one goes when act
                // returns, before the clock has moved.
                Ref<UIView> other = makeView();
                UIView::animateWithDuration(
                    0.2, 0.1, 0UL,
                    [v, other] {
                        v->setAlpha(0.3);
                        other->setFrame(CGRectMake(0, 0, 10, 10));
                        other->setBackgroundColor(UIColor::redColor());
                    },
                    t.note("both"));
            },
            { "both finished @0.300" } },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        completions.clear();
        // Every case begins where the last one left the clock, so the zero for the stamps must be
        // set again before any handler from note() runs.
        start = clock.now();
        Ref<UIView> view = makeView();
        c.act(view.get(), *this);
        drainClock();
        EXPECT_EQ(completions, c.expected);
    }
}

TEST_F(ViewAnimations, AnAnimationHoldsItsViewsUntilItHasRun)
{
    WeakRef<UIView> weak;
    bool sawView = false;
    {
        Ref<UIView> view = makeView();
        weak = view.get();
        UIView::animateWithDuration(
            0.5, [view] { view->setAlpha(0); }, [&](bool) { sawView = weak.get() != nullptr; });
    }
    // Only the animation holds it now (the block is gone once it has run).
    at(0.25);
    EXPECT_TRUE(weak.get());
    // Both checks below follow this one move of the clock: the completion runs first, and the view
    // is let go after it, before the call returns.
    at(0.5);
    EXPECT_TRUE(sawView) << "alive when its completion runs";
    EXPECT_FALSE(weak.get()) << "let go of once the animation has run";
}

TEST_F(ViewAnimations, GeometryAnimatesAndLayoutInsideABlockToo)
{
    Ref<UIView> host = makeView(CGRectMake(0, 0, 200, 200));
    Ref<UIView> box = makeView(CGRectMake(0, 0, 20, 20));
    host->addSubview(box);
    UIView::animateWithDuration(
        1.0, 0.0, UIViewAnimationOptionCurveLinear, [&] { box->setFrame(CGRectMake(100, 0, 20, 20)); }, nullptr);
    expectRect(box->frame(), CGRectMake(100, 0, 20, 20));
    at(0.5);
    // Position is the centre of the box, which goes from (10, 10) to (110, 10); halfway, x is 60.
    expectPoint(std::get<CGPoint>(box->layer()->presentationValue(CALayerProperty::Position)), CGPointMake(60, 10));
    drainClock();

    // Constraints changed and laid out inside a block animate; a read of the frame lays out at once.
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    Ref<NSLayoutConstraint> left = box->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 0);
    activate({ left.get(), box->topAnchor()->constraintEqualToAnchor(host->topAnchor()).get(),
        box->widthAnchor()->constraintEqualToConstant(20).get(), box->heightAnchor()->constraintEqualToConstant(20).get() });
    expectRect(box->frame(), CGRectMake(0, 0, 20, 20));
    start = clock.now();
    // Set outside the block, for the move happens when layout runs. Nothing may read the box's
    // frame between here and the block, or the box would be laid out too early and not animate.
    left->setConstant(100);
    UIView::animateWithDuration(
        1.0, 0.0, UIViewAnimationOptionCurveLinear, [&] { host->layoutIfNeeded(); }, nullptr);
    at(0.5);
    expectPoint(std::get<CGPoint>(box->layer()->presentationValue(CALayerProperty::Position)), CGPointMake(60, 10));
    drainClock();

    left->setConstant(0);
    // The read lays out and moves the box from 100 back to 0 inside a block, yet at once: were it
    // animated, the drawn centre would still be at (110, 10).
    UIView::animateWithDuration(1.0, [&] { box->frame(); });
    EXPECT_TRUE(box->layer()->animations().empty()) << "a read is no animation";
    expectPoint(std::get<CGPoint>(box->layer()->presentationValue(CALayerProperty::Position)), CGPointMake(10, 10));
}

TEST_F(ViewAnimations, BackgroundColourAnimatesComponentByComponent)
{
    Ref<UIView> view = makeView();
    view->setBackgroundColor(UIColor::redColor());
    UIView::animateWithDuration(
        1.0, 0.0, UIViewAnimationOptionCurveLinear, [&] { view->setBackgroundColor(UIColor::blueColor()); }, nullptr);
    EXPECT_EQ(view->backgroundColor(), UIColor::blueColor()) << "the model at once";
    at(0.5);
    CGColorComponents drawn = std::get<CGColorComponents>(view->layer()->presentationValue(CALayerProperty::BackgroundColor));
    // Red (1, 0, 0, 1) to blue (0, 0, 1, 1) at the half: each component is the mean of its two
    // ends.
    EXPECT_NEAR(drawn.red, 0.5, 1e-9);
    EXPECT_NEAR(drawn.green, 0, 1e-9);
    EXPECT_NEAR(drawn.blue, 0.5, 1e-9);
    EXPECT_NEAR(drawn.alpha, 1, 1e-9);
}

TEST_F(ViewAnimations, PerformWithoutAnimationDrawsAtOnceInsideABlock)
{
    Ref<UIView> view = makeView();
    UIView::animateWithDuration(1.0, [&] {
        view->setAlpha(0.5);
        UIView::performWithoutAnimation([&] { view->setTransform(CGAffineTransformMakeScale(0, 0)); });
    });
    ASSERT_EQ(view->layer()->animations().size(), 1u);
    EXPECT_EQ(view->layer()->animations()[0]->property(), CALayerProperty::Opacity);
    // The clock has not moved since the call, so an animated transform would still draw its
    // starting scale of 1.
    EXPECT_EQ(drawnTransform(view.get()).a, 0);
}

}
