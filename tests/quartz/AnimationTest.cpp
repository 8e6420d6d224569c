/*
 * Sets layer properties inside animation scopes, moves the shared clock to chosen times and
 * compares what is drawn with values worked out by hand. A set inside a scope changes the model
 * value at once and gives the layer an animation, and presentation values are then read from that
 * animation at the clock's present time. The end of an animation is an event on the same clock,
 * and completions run from there and write their name, outcome and time to a log. A scope has to
 * close before its completion can be expected, and nothing runs until the clock is advanced. Since
 * the clock outlives each test, the fixture checks that it is empty before a test and drains it
 * afterwards.
 */
#include <quartz/Quartz.h>
#include <runtime/Diagnostics.h>
#include <support/DiagnosticCapture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Animations run on the process's one clock. Each test starts with nothing scheduled, counts
// time from where the clock stands, and runs the clock on at the end until everything it
// started is over.
class Animations : public testing::Test {
public:
    CAClock& clock = CAClock::shared();
    // The clock's absolute time when the test began. The shared clock does not go back to 0
    // between tests, so at() and elapsed() convert between its time and the test's own.
    double start = 0;
    // Completions made by note() write here through the fixture pointer they hold, so they have to
    // run before the fixture is destroyed. TearDown sees to that.
    std::vector<std::string> log;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a leftover timer cannot
        // show up as a wrong log entry in a test that did nothing wrong.
        ASSERT_FALSE(clock.nextDueTime()) << "a previous test left something scheduled";
        ASSERT_FALSE(clock.hasRunningAnimations());
        start = clock.now();
    }
    // The test body's locals are already gone here. A completion still pending may use the
    // fixture, but not a local it captured by reference. The due time is read afresh in each round
    // because a callback may schedule more work, and a callback that kept rescheduling itself
    // would keep this loop from ending.
    void TearDown() override
    {
        // Runs what is left, without moving the clock further than that takes.
        while (std::optional<double> due = clock.nextDueTime())
            clock.advanceTo(*due);
        EXPECT_FALSE(clock.nextDueTime());
        EXPECT_FALSE(clock.hasRunningAnimations());
    }

    // The time counts from the start of the test and is no step: at(0.1) followed by at(0.4) moves
    // the clock by 0.3.
    void at(double t) { clock.advanceTo(start + t); }
    double elapsed() const { return clock.now() - start; }

    // A completion that writes "name finished|cut @time" to the log.
    CAAnimationGroup::Completion note(std::string name)
    {
        // The name is captured by value because the completion outlives this call. Two decimals
        // hide the rounding error of summed times, so an end at 0.8999999999 is logged as 0.90.
        return [this, name](bool finished) {
            char time[16];
            std::snprintf(time, sizeof time, "%.2f", elapsed());
            log.push_back(name + (finished ? " finished @" : " cut @") + time);
        };
    }

    // Works only for a property whose value is held as a double, since std::get throws for any
    // other kind.
    static double opacityOf(const CALayer& layer) { return std::get<double>(layer.presentationValue(CALayerProperty::Opacity)); }

    // Call this before opening a scope. Inside one, setting the start value would itself be
    // animated.
    Ref<CALayer> layerAtOpacity(double opacity)
    {
        Ref<CALayer> layer = CALayer::layer();
        layer->setOpacity(opacity);
        return layer;
    }
};

// With a linear curve, progress is the elapsed share of the duration, so expected values are plain
// arithmetic: a fade from 0 to 1 over 0.1 s is at 0.25 after 0.025 s.
CAAnimationTiming linear(double duration, double delay = 0)
{
    return CAAnimationTiming::basic(duration, delay, CAMediaTimingFunction::linear());
}

TEST_F(Animations, TheModelChangesAtOnceAndWhatIsDrawnFollows)
{
    Ref<CALayer> layer = layerAtOpacity(0);
    {
        // The scope needs a name. An unnamed temporary would be destroyed at the end of this
        // statement, and the set below would take effect without an animation.
        CAAnimationScope scope(linear(0.1), note("fade"));
        layer->setOpacity(1);
    }
    EXPECT_EQ(layer->opacity(), 1) << "the model value is the new one as soon as it is set";
    EXPECT_EQ(opacityOf(*layer), 0);
    EXPECT_TRUE(clock.hasRunningAnimations());
    ASSERT_TRUE(clock.nextDueTime());
    // The next event is the end of the animation. No timer is kept for frames in between, because
    // drawn values are worked out from the clock's time whenever they are read.
    EXPECT_DOUBLE_EQ(*clock.nextDueTime(), start + 0.1);
    at(0.025);
    EXPECT_NEAR(opacityOf(*layer), 0.25, 1e-9);
    at(0.075);
    EXPECT_NEAR(layer->presentation().opacity, 0.75, 1e-9);
    EXPECT_TRUE(log.empty());
    at(0.1);
    EXPECT_EQ(opacityOf(*layer), 1);
    EXPECT_EQ(log, (std::vector<std::string> { "fade finished @0.10" }));
    EXPECT_FALSE(clock.hasRunningAnimations());
    EXPECT_TRUE(layer->animations().empty());
}

TEST_F(Animations, TheDefaultCurveEasesInAndOut)
{
    Ref<CALayer> layer = layerAtOpacity(0);
    {
        CAAnimationScope scope(CAAnimationTiming::basic(0.1));
        layer->setOpacity(1);
    }
    // Ease in and out is symmetric: half way in time is half way in value, and a quarter of
    // the way in time is less than a quarter of the way in value.
    at(0.05);
    EXPECT_NEAR(opacityOf(*layer), 0.5, 1e-9);
    // By symmetry, the last quarter of the time covers less than a quarter of the way, so more
    // than 0.75 is already behind at this point.
    at(0.075);
    EXPECT_GT(opacityOf(*layer), 0.75);
}

// The closed form of the toolkit's spring, written out here: with ω = sqrt(k), a = ζ ω and
// w = ω sqrt(1 - ζ²), x(t) = 1 - e^(-a t) (cos(w t) + (a - v0)/w sin(w t)).
double underdampedSpring(double k, double zeta, double v0, double t)
{
    double omega = std::sqrt(k);
    double a = zeta * omega;
    // Holds only for a damping ratio below 1. At 1, w is 0 and the last line divides by it; above
    // 1 the root is of a negative number. For 0.6 the root is 0.8, so w is 0.8 omega.
    double w = omega * std::sqrt(1 - zeta * zeta);
    // At t = 0 the exponential and the cosine are 1 and the sine is 0, which gives 0, and the
    // slope there is v0. As t grows the exponential goes to 0 and the result to 1.
    return 1 - std::exp(-a * t) * (std::cos(w * t) + (a - v0) / w * std::sin(w * t));
}

TEST_F(Animations, TheOverlaysSpringFollowsItsClosedFormAt120HzSettlesAndCompletesOnce)
{
    // The show: the router springs from a scale of 0 to full size while fading in, after a
    // 0.2 s delay, with damping 0.6 and velocity 1 over 0.7 s.
    Ref<CALayer> router = layerAtOpacity(0);
    router->setAffineTransform(CGAffineTransformMakeScale(0, 0));
    int completions = 0;
    bool wasFinished = false;
    {
        // Both sets below join this scope's one group, so the counter reaches 1 and not 2. The
        // lambda captures locals by reference, which holds because the clock is run past the end
        // before the test body returns.
        CAAnimationScope scope(CAAnimationTiming::springWithDamping(0.7, 0.2, 0.6, 1.0, 65536), [&](bool finished) {
            ++completions;
            wasFinished = finished;
        });
        router->setAffineTransform(CGAffineTransformIdentity);
        router->setOpacity(1);
    }
    // The cast checks nothing by itself. The two assertions after it have to pass before the
    // pointer is used as a spring.
    auto* spring = static_cast<CASpringAnimation*>(router->drawingAnimation(CALayerProperty::Transform));
    ASSERT_TRUE(spring);
    ASSERT_TRUE(spring->isMemberOfClass(CASpringAnimation::staticClass()));
    EXPECT_EQ(spring->options(), 65536u) << "the curve bit is kept for the record";
    // Read before the clock moves, because the layer drops its animations when they end and this
    // pointer does not keep the spring alive.
    double k = spring->stiffness();

    double peak = 0;
    // 120 frames cover one second: frame 24 lands on the start of the motion at 0.2 and frame 108
    // on its end at 0.9. The steps are summed doubles, so neither is hit exactly.
    for (int frame = 1; frame <= 120; ++frame) {
        clock.advanceBy(1.0 / 120);
        double t = elapsed();
        SCOPED_TRACE(testing::Message() << "frame " << frame << ", t = " << t);
        CALayerProperties drawn = router->presentation();
        // Frames that land on the start or the end of the motion may fall on either side of
        // it by a rounding error; they are checked with the tolerance of either side.
        bool atStart = std::abs(t - 0.2) < 1e-6;
        bool atEnd = std::abs(t - 0.9) < 1e-6;
        if (t < 0.2 && !atStart) {
            EXPECT_EQ(drawn.transform, CGAffineTransformMakeScale(0, 0)) << "the delay draws the start value";
            EXPECT_EQ(drawn.opacity, 0);
        } else if (atStart || (t < 0.9 && !atEnd)) {
            // Spring time begins after the delay. Frame 24 may fall a hair before 0.2, and the
            // clamp keeps that from becoming a negative time. Scale and opacity both go from 0 to
            // 1, so one x serves for both.
            double x = underdampedSpring(k, 0.6, 1.0, std::max(0.0, t - 0.2));
            EXPECT_NEAR(drawn.transform.a, x, 1e-9);
            EXPECT_NEAR(drawn.transform.d, x, 1e-9);
            EXPECT_EQ(drawn.transform.b, 0);
            EXPECT_EQ(drawn.transform.tx, 0);
            EXPECT_NEAR(drawn.opacity, x, 1e-9) << "the raw value, above 1 in the overshoot";
            peak = std::max(peak, drawn.opacity);
            EXPECT_EQ(completions, 0);
        } else if (atEnd) {
            // On this frame either the spring's last value or the model value may be drawn, and
            // both lie within the tolerance.
            EXPECT_NEAR(drawn.opacity, 1, 0.001 + 1e-9);
        } else {
            EXPECT_EQ(drawn.transform, CGAffineTransformIdentity) << "after its end the model value is drawn";
            EXPECT_EQ(drawn.opacity, 1);
            EXPECT_EQ(completions, 1) << "the completion ran at the end of delay and duration";
        }
    }
    // Without a starting velocity the first peak would be exp(-pi * 0.6 / 0.8), about 0.095, above
    // the target. The limit of 1.09 leaves a little room for frames that miss the exact top.
    EXPECT_GT(peak, 1.09) << "the spring overshoots";
    // Settled by the duration: where the spring stops, it is within 0.001 of its target, so
    // the step to the model value at the end is too small to see.
    EXPECT_NEAR(underdampedSpring(k, 0.6, 1.0, 0.7), 1, 0.001 + 1e-12);
    // Runs far past the end to show that the completion is not repeated.
    at(5);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(wasFinished);
}

TEST_F(Animations, ASpringsCurveBitDoesNotChangeItsMotion)
{
    // The two springs differ in their last argument only. Neither a layer nor the clock takes
    // part, and the comparisons are exact, so even a difference the size of a rounding error would
    // fail.
    Ref<CASpringAnimation> easeIn = make<CASpringAnimation>(CALayerProperty::Opacity, 0.0, 1.0, 0.7, 0.0, 0.6, 1.0, 65536);
    Ref<CASpringAnimation> plain = make<CASpringAnimation>(CALayerProperty::Opacity, 0.0, 1.0, 0.7, 0.0, 0.6, 1.0, 0);
    EXPECT_EQ(easeIn->stiffness(), plain->stiffness());
    for (double t : { 0.1, 0.25, 0.5 })
        EXPECT_EQ(easeIn->progressAt(t), plain->progressAt(t));
}

TEST_F(Animations, ANewAnimationStartsFromWhatIsDrawnAndTheOlderStillFinishes)
{
    Ref<CALayer> layer = layerAtOpacity(0);
    {
        CAAnimationScope scope(linear(1), note("first"));
        layer->setOpacity(1);
    }
    at(0.4);
    {
        // Starts at 0.4 s, where 0.4 is drawn, and so ends at 1.4 s. The set creates an animation
        // from 0.4 to 0, although the model value was 1 until now.
        CAAnimationScope scope(linear(1), note("second"));
        layer->setOpacity(0);
    }
    EXPECT_NEAR(opacityOf(*layer), 0.4, 1e-9) << "no jump: the new animation starts where the old one was";
    // The second animation is 0.5 s in, which gives 0.4 * 0.5 = 0.2. The first, were it still
    // drawn, would be at 0.9.
    at(0.9);
    EXPECT_NEAR(opacityOf(*layer), 0.2, 1e-9) << "half way from 0.4 to 0";
    at(1.2);
    EXPECT_EQ(log, (std::vector<std::string> { "first finished @1.00" })) << "the older one runs to its end for its completion";
    // 0.8 of the way from 0.4 to 0 leaves 0.4 * 0.2 = 0.08.
    EXPECT_NEAR(opacityOf(*layer), 0.08, 1e-9) << "and draws nothing any more";
    at(2);
    EXPECT_EQ(log, (std::vector<std::string> { "first finished @1.00", "second finished @1.40" }));
}

TEST_F(Animations, ANewAnimationDuringAnothersDelayStartsFromThatOnesStartValue)
{
    Ref<CALayer> layer = layerAtOpacity(0);
    {
        // Waits until 0.5 s and moves until 1 s.
        CAAnimationScope scope(linear(0.5, 0.5), note("delayed"));
        layer->setOpacity(1);
    }
    at(0.2);
    EXPECT_EQ(opacityOf(*layer), 0) << "waiting out its delay, the animation draws its start value";
    EXPECT_TRUE(clock.hasRunningAnimations()) << "a delayed animation is about to move something";
    {
        // Runs from 0.2 s to 0.4 s and takes over the drawing of opacity at once, although the
        // delayed animation has yet to move. At 0.3 s it is half way from 0 to 0.5.
        CAAnimationScope scope(linear(0.2), note("quick"));
        layer->setOpacity(0.5);
    }
    EXPECT_EQ(opacityOf(*layer), 0) << "from what is drawn (0), not from the model value (1)";
    at(0.3);
    EXPECT_NEAR(opacityOf(*layer), 0.25, 1e-9);
    // By now the quick animation is over and the delayed one is 0.1 s into its motion. The value
    // drawn is the model's 0.5 and not the 0.2 that the delayed one has reached.
    at(0.6);
    EXPECT_EQ(opacityOf(*layer), 0.5) << "the delayed animation no longer decides what is drawn";
    at(1);
    EXPECT_EQ(log, (std::vector<std::string> { "quick finished @0.40", "delayed finished @1.00" }));
}

TEST_F(Animations, ASetOutsideAnyAnimationIsDrawnAtOnceAndRunningOnesStillFinish)
{
    Ref<CALayer> layer = layerAtOpacity(0);
    {
        CAAnimationScope scope(linear(1), note("fade"));
        layer->setOpacity(1);
    }
    at(0.3);
    // No scope is open, so the value is drawn directly. The fade stops drawing but stays in the
    // layer's list until its own end, which keeps its completion on time.
    layer->setOpacity(0.8);
    EXPECT_EQ(opacityOf(*layer), 0.8);
    EXPECT_FALSE(clock.hasRunningAnimations()) << "nothing drawn is changing any more";
    // Has to hold before the first element is read below.
    ASSERT_EQ(layer->animations().size(), 1u);
    EXPECT_FALSE(layer->animations()[0]->isDrawing());
    at(0.6);
    EXPECT_EQ(opacityOf(*layer), 0.8);
    EXPECT_TRUE(log.empty());
    at(1);
    EXPECT_EQ(log, (std::vector<std::string> { "fade finished @1.00" }));
}

TEST_F(Animations, AScopeWithoutAnimationSetsAtOnceInsideAnAnimatedOne)
{
    Ref<CALayer> layer = layerAtOpacity(0);
    layer->setCornerRadius(0);
    {
        CAAnimationScope scope(linear(1));
        layer->setOpacity(1);
        {
            // The tag picks the kind of scope that turns animation off. The innermost open scope
            // decides, so the outer one applies again once this one closes.
            CAAnimationScope plain { CAAnimationScope::WithoutAnimation {} };
            layer->setCornerRadius(30);
        }
    }
    EXPECT_EQ(layer->presentation().cornerRadius, 30);
    EXPECT_EQ(opacityOf(*layer), 0);
    // Only the opacity set made an animation. A second one would mean that the corner radius had
    // been animated too.
    EXPECT_EQ(layer->animations().size(), 1u);
}

TEST_F(Animations, RemovedAnimationsReportNotFinished)
{
    Ref<CALayer> layer = layerAtOpacity(1);
    {
        CAAnimationScope scope(linear(0.1), note("fade"));
        layer->setOpacity(0);
    }
    at(0.05);
    layer->removeAllAnimations();
    EXPECT_EQ(opacityOf(*layer), 0) << "the model value is drawn";
    EXPECT_FALSE(clock.hasRunningAnimations());
    EXPECT_TRUE(log.empty()) << "the completion runs from the clock, not inside the removal";
    // Advancing by 0 runs what is due now without moving time, so the completion is logged at
    // 0.05, the moment of the removal.
    clock.advanceBy(0);
    EXPECT_EQ(log, (std::vector<std::string> { "fade cut @0.05" }));
    // Passes 0.1 s, when the fade would have ended had it not been removed.
    at(1);
    EXPECT_EQ(log.size(), 1u) << "once";
}

TEST_F(Animations, ALayerThatGoesEndsItsAnimationsNotFinished)
{
    {
        // The layer is declared before the scope, so the scope is destroyed first. The group is
        // then closed, with the fade in it, by the time the layer goes and its animation is cut.
        Ref<CALayer> layer = layerAtOpacity(1);
        CAAnimationScope scope(linear(1), note("fade"));
        layer->setOpacity(0);
    }
    at(0);
    EXPECT_EQ(log, (std::vector<std::string> { "fade cut @0.00" }));
}

TEST_F(Animations, OneCompletionWaitsForTheLastOfItsAnimations)
{
    support::DiagnosticCapture diagnostics;
    Ref<CALayer> layer = layerAtOpacity(0);
    // Builds by hand what a scope does elsewhere in these tests: animations go to the layer, then
    // into a group, which is sealed once it has them all.
    Ref<CAAnimationGroup> group = make<CAAnimationGroup>(note("both"));
    Ref<CABasicAnimation> fade = make<CABasicAnimation>(CALayerProperty::Opacity, 0.0, 1.0, 0.3, 0.0, CAMediaTimingFunction::linear());
    // Lasts 0.2 s after a delay of 0.3 s, so it starts to move just as the fade ends and is itself
    // over at 0.5 s.
    Ref<CABasicAnimation> round
        = make<CABasicAnimation>(CALayerProperty::CornerRadius, 0.0, 30.0, 0.2, 0.3, CAMediaTimingFunction::linear());
    ASSERT_TRUE(layer->addAnimation(fade));
    ASSERT_TRUE(layer->addAnimation(round));
    EXPECT_TRUE(group->addAnimation(fade.get()));
    EXPECT_TRUE(group->addAnimation(round.get()));
    group->seal();
    EXPECT_FALSE(
        group->addAnimation(make<CABasicAnimation>(CALayerProperty::Opacity, 0.0, 1.0, 1.0, 0.0, CAMediaTimingFunction::linear()).get()))
        << "a sealed group takes no more";
    diagnostics.stop();
    EXPECT_EQ(
        diagnostics.lines, (std::vector<std::string> { "CAAnimationGroup: an animation was added after the group was sealed; refused" }));
    // The fade has ended and counts as the group's one ended member. The radius is half way
    // through its motion from 0.3 s to 0.5 s, hence 15 of 30.
    at(0.4);
    EXPECT_NEAR(layer->presentation().cornerRadius, 15, 1e-9);
    EXPECT_EQ(group->endedCount(), 1u);
    EXPECT_TRUE(log.empty());
    at(1);
    EXPECT_EQ(log, (std::vector<std::string> { "both finished @0.50" }));
    EXPECT_TRUE(group->isComplete());
}

TEST_F(Animations, AGroupWithOneRemovedMemberIsNotFinished)
{
    Ref<CALayer> faded = layerAtOpacity(0);
    Ref<CALayer> moved = CALayer::layer();
    {
        CAAnimationScope scope(linear(0.5), note("show"));
        faded->setOpacity(1);
        moved->setPosition({ 100, 0 });
    }
    at(0.1);
    // Ends this layer's animation at 0.1 s, while the other layer's goes on to 0.5 s. The
    // completion has to wait for that one and still remember the cut.
    moved->removeAllAnimations();
    at(1);
    EXPECT_EQ(log, (std::vector<std::string> { "show cut @0.50" })) << "the group ends with its last member, and one was cut";
}

TEST_F(Animations, AScopeThatAnimatesNothingCompletesAtOnce)
{
    {
        // With no member to wait for, the duration and the delay do not count: the completion is
        // logged at 0.00, not at 0.70.
        CAAnimationScope scope(linear(0.5, 0.2), note("nothing"));
    }
    EXPECT_TRUE(log.empty());
    clock.advanceBy(0);
    EXPECT_EQ(log, (std::vector<std::string> { "nothing finished @0.00" }));
}

TEST_F(Animations, SettingTheSameValueStillAnimates)
{
    Ref<CALayer> layer = layerAtOpacity(0);
    {
        // The opacity is 0 before and after, yet an animation from 0 to 0 is made and holds the
        // completion back for 0.2 + 0.7 s. Without it the scope would be empty and complete at
        // once.
        CAAnimationScope scope(CAAnimationTiming::springWithDamping(0.7, 0.2, 0.6, 1.0, 65540), note("hide"));
        layer->setOpacity(0);
    }
    at(0.5);
    EXPECT_TRUE(log.empty());
    at(1);
    EXPECT_EQ(log, (std::vector<std::string> { "hide finished @0.90" }));
}

TEST_F(Animations, EveryAnimatablePropertyMovesComponentByComponent)
{
    Ref<CALayer> layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, 100, 50));
    Ref<CGColor> red = CGColorCreateSRGB(1, 0, 0, 1);
    layer->setBackgroundColor(red);
    {
        CAAnimationScope scope(linear(1));
        // One frame change gives two animations, since a frame is held as position and bounds. The
        // position is the centre: (100 + 200 / 2, 100 + 150 / 2) is (200, 175). The frame is set
        // while the transform is still the identity, so its size goes into the bounds unscaled.
        layer->setFrame(CGRectMake(100, 100, 200, 150));
        layer->setBackgroundColor(nullptr);
        // The scale comes first, so the translation stays 8 and is 4 half way. In the other order
        // it would be scaled to 4, and 2 would be drawn half way. The scale itself goes from 1 to
        // 0.5 and is 0.75 half way.
        layer->setAffineTransform(CGAffineTransformConcat(CGAffineTransformMakeScale(0.5, 0.5), CGAffineTransformMakeTranslation(0, 8)));
        layer->setCornerRadius(20);
        layer->setShadowOpacity(0.5);
    }
    EXPECT_EQ(layer->backgroundColor(), nullptr);
    EXPECT_EQ(layer->animations().size(), 6u) << "position, bounds, colour, transform, radius, shadow";
    at(0.5);
    CALayerProperties drawn = layer->presentation();
    // Position from (50, 25) to (200, 175); bounds size from 100 x 50 to 200 x 150.
    EXPECT_NEAR(drawn.position.x, 125, 1e-9);
    EXPECT_NEAR(drawn.position.y, 100, 1e-9);
    EXPECT_NEAR(drawn.bounds.size.width, 150, 1e-9);
    EXPECT_NEAR(drawn.bounds.size.height, 100, 1e-9);
    // The model colour is already null, but a colour is still drawn during the motion. The checks
    // below dereference it.
    ASSERT_TRUE(drawn.backgroundColor);
    // No colour animates as clear: red at half its alpha, the other components at 0.
    EXPECT_NEAR(drawn.backgroundColor->red(), 0.5, 1e-9);
    EXPECT_EQ(drawn.backgroundColor->green(), 0);
    EXPECT_EQ(drawn.backgroundColor->blue(), 0);
    EXPECT_NEAR(drawn.backgroundColor->alpha(), 0.5, 1e-9);
    EXPECT_NEAR(drawn.transform.a, 0.75, 1e-9);
    EXPECT_NEAR(drawn.transform.d, 0.75, 1e-9);
    EXPECT_EQ(drawn.transform.b, 0);
    EXPECT_EQ(drawn.transform.c, 0);
    EXPECT_EQ(drawn.transform.tx, 0);
    EXPECT_NEAR(drawn.transform.ty, 4, 1e-9);
    EXPECT_NEAR(drawn.cornerRadius, 10, 1e-9);
    EXPECT_NEAR(drawn.shadowOpacity, 0.25, 1e-9);
    // Once the animation is over the model's null is drawn, not the clear colour it was animated
    // towards.
    at(1);
    EXPECT_EQ(layer->presentation().backgroundColor, nullptr);
}

TEST_F(Animations, LayersRefuseAnimationsThatDoNotFit)
{
    support::DiagnosticCapture diagnostics;
    Ref<CALayer> layer = CALayer::layer();
    // A position is a point, but both end values here are plain numbers. The layer refuses the
    // animation when it is added, not when it is made.
    Ref<CABasicAnimation> wrongKind
        = make<CABasicAnimation>(CALayerProperty::Position, 0.0, 1.0, 1.0, 0.0, CAMediaTimingFunction::linear());
    EXPECT_FALSE(layer->addAnimation(wrongKind));
    Ref<CABasicAnimation> fade = make<CABasicAnimation>(CALayerProperty::Opacity, 0.0, 1.0, 0.1, 0.0, CAMediaTimingFunction::linear());
    EXPECT_TRUE(layer->addAnimation(fade));
    // Even another layer refuses an animation that has already been added to one.
    EXPECT_FALSE(CALayer::layer()->addAnimation(fade));
    diagnostics.stop();
    EXPECT_EQ(diagnostics.lines,
        (std::vector<std::string> { "CALayer: an animation of position has values of another kind; refused",
            "CALayer: an animation of opacity was added a second time; refused" }));
}

// Completions that start animations, as the preview card's fade-out starts its fade-in: each
// case runs its script, advances the clock as listed and expects completions in time order.
struct CompletionCase {
    // Also becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Starts the first animations and returns. What it leaves behind runs later, during the
    // advances.
    std::function<void(Animations&, CALayer&, std::vector<std::string>&)> script;
    // Times from the start of the test, as at() takes them, and not steps. They have to rise,
    // because the clock does not go back.
    std::vector<double> advances;
    std::vector<std::string> expected;
    // The opacity drawn after the last advance, which may lie in the middle of an animation.
    double finalOpacity;
};

class CompletionOrder : public Animations, public testing::WithParamInterface<CompletionCase> { };

TEST_P(CompletionOrder, RunInTimeOrderWithinOneAdvance)
{
    const CompletionCase& c = GetParam();
    Ref<CALayer> layer = layerAtOpacity(1);
    c.script(*this, *layer, log);
    for (double t : c.advances)
        at(t);
    EXPECT_EQ(log, c.expected);
    EXPECT_NEAR(opacityOf(*layer), c.finalOpacity, 1e-9);
}

// A chain: each completion starts the next animation of the same layer.
void chain(Animations& test, CALayer& layer, std::vector<std::string>&)
{
    Animations& t = test;
    // The completions run after this function has returned. Each holds a reference to the layer,
    // since a layer that goes would cut its animations.
    Ref<CALayer> keep = &layer;
    // Opacity goes from 1 to 0 until 0.1 s, to 0.5 until 0.4 s and to 0.25 until 0.5 s. Each link
    // counts from the moment its predecessor ended, not from the target of the advance, so one big
    // advance logs the same times as several small ones.
    CAAnimationScope first(linear(0.1), [&t, keep](bool finished) {
        // note() only makes a completion. The second pair of parentheses calls it, which logs this
        // link before the next one is started.
        t.note("one")(finished);
        CAAnimationScope second(linear(0.3), [&t, keep](bool secondFinished) {
            t.note("two")(secondFinished);
            CAAnimationScope third(linear(0.1), t.note("three"));
            keep->setOpacity(0.25);
        });
        keep->setOpacity(0.5);
    });
    layer.setOpacity(0);
}

// Two blocks that end at the same time complete in the order they were started; an
// animation of no duration started by the first completion completes after both.
void ties(Animations& test, CALayer& layer, std::vector<std::string>&)
{
    Animations& t = test;
    Ref<CALayer> keep = &layer;
    {
        CAAnimationScope x(linear(0.2), [&t, keep](bool finished) {
            t.note("x")(finished);
            // Also due at 0.2 s, but scheduled only when x completes. By then y's end is already
            // waiting for that moment, so y goes first.
            CAAnimationScope instant(linear(0), t.note("x-instant"));
            keep->setCornerRadius(4);
        });
        layer.setOpacity(0.5);
    }
    {
        // A delay of 0.1 s and a duration of 0.1 s end at 0.2 s, the same moment as x. The corner
        // radius is set later by x's completion, and y still reports finished.
        CAAnimationScope y(linear(0.1, 0.1), t.note("y"));
        layer.setCornerRadius(2);
    }
}

// The card's swap, once run through and once with the fade-out cut short.
void cardFinished(Animations& test, CALayer& card, std::vector<std::string>&)
{
    Animations& t = test;
    Ref<CALayer> keep = &card;
    CAAnimationScope scope(linear(0.1), [&t, keep](bool finished) {
        t.note("fade-out")(finished);
        CAAnimationScope fadeIn(linear(0.3), t.note("fade-in"));
        // If the fade-out was cut, the target is 0, which is what is drawn already. The fade-in
        // still takes its full 0.3 s, so a cut at 0.05 s gives a completion at 0.35 s.
        keep->setOpacity(finished ? 1 : 0);
    });
    card.setOpacity(0);
}

void cardCut(Animations& test, CALayer& card, std::vector<std::string>& log)
{
    cardFinished(test, card, log);
    Ref<CALayer> keep = &card;
    // Half way through the fade-out. The removal runs as a clock callback, and the completion it
    // causes still runs in the same advance, with the clock at 0.05 s. The fade-in does not exist
    // yet, so it is not removed.
    CAClock::shared().scheduleAfter(0.05, [keep] { keep->removeAllAnimations(); });
}

// The chain stopped at 0.45 s is half way from 0.5 to 0.25 in its third link, hence 0.375. The
// chain in steps also stops exactly on the end at 0.1 s, which must neither lose nor repeat a
// completion. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(Cases, CompletionOrder,
    testing::Values(
        CompletionCase { "chainInOneAdvance", chain, { 1 }, { "one finished @0.10", "two finished @0.40", "three finished @0.50" }, 0.25 },
        CompletionCase { "chainStoppingHalfWay", chain, { 0.45 }, { "one finished @0.10", "two finished @0.40" }, 0.375 },
        CompletionCase {
            "chainInSteps", chain, { 0.05, 0.1, 0.45, 1 }, { "one finished @0.10", "two finished @0.40", "three finished @0.50" }, 0.25 },
        CompletionCase {
            "tiesInSchedulingOrder", ties, { 1 }, { "x finished @0.20", "y finished @0.20", "x-instant finished @0.20" }, 0.5 },
        CompletionCase { "cardSwapRunsThrough", cardFinished, { 1 }, { "fade-out finished @0.10", "fade-in finished @0.40" }, 1 },
        CompletionCase { "cardSwapCutShort", cardCut, { 1 }, { "fade-out cut @0.05", "fade-in finished @0.35" }, 0 }),
    [](const testing::TestParamInfo<CompletionCase>& tested) { return std::string(tested.param.name); });

}
