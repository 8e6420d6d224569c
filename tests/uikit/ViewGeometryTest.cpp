// Geometry through layers: frame, bounds and center as the layer has them, point conversion
// through every transform on the way (a view scaled about its centre among them), and hit
// testing.

#include "UIKitTestSupport.h"

namespace {

using namespace uikit_test;

class ScaledTree : public UIKitTest {
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        // window (390 x 844) > host at (0, 100), 390 x 600 > scaled view at (45, 300), 300 x
        // 300, scaled by `scale` about its centre > child at (120, 0), 60 x 60.
        window = makeWindow();
        host = makeView(CGRectMake(0, 100, 390, 600));
        scaled = makeView(CGRectMake(45, 300, 300, 300));
        child = makeView(CGRectMake(120, 0, 60, 60));
        window->addSubview(host);
        host->addSubview(scaled);
        scaled->addSubview(child);
    }

    Ref<UIWindow> window;
    Ref<UIView> host;
    Ref<UIView> scaled;
    Ref<UIView> child;
};

struct ConversionCase {
    const char* name;
    double scale;
    CGPoint inWindow;
    CGPoint inScaled; // worked out by hand: the scaled view's centre (150, 150) sits at window (195, 550)
};

class PointConversion : public ScaledTree, public testing::WithParamInterface<ConversionCase> { };

TEST_P(PointConversion, FromTheWindowAndBackThroughTheScale)
{
    const ConversionCase& c = GetParam();
    scaled->setTransform(CGAffineTransformMakeScale(c.scale, c.scale));
    CGPoint converted = msgSend<CGPoint>(scaled, NIM_SEL("convertPoint:fromView:"), c.inWindow, static_cast<UIView*>(nullptr));
    expectPoint(converted, c.inScaled);
    {
        SCOPED_TRACE("the window itself is the same space as null");
        expectPoint(scaled->convertPointFromView(c.inWindow, window.get()), c.inScaled);
    }
    {
        SCOPED_TRACE("and back");
        expectPoint(scaled->convertPointToView(c.inScaled, nullptr), c.inWindow);
    }
    // A subview of the scaled view sees the point less its own origin, through the same scale.
    expectPoint(child->convertPointFromView(c.inWindow, nullptr), CGPointMake(c.inScaled.x - 120, c.inScaled.y));
}

INSTANTIATE_TEST_SUITE_P(Scales, PointConversion,
    testing::Values(ConversionCase { "identityCentre", 1, { 195, 550 }, { 150, 150 } },
        ConversionCase { "identityCorner", 1, { 45, 400 }, { 0, 0 } },
        // Half size about the centre: the window's (195 + 50, 550 - 25) is 100 right and 50 up
        // of the centre in the scaled view's space.
        ConversionCase { "halfSize", 0.5, { 245, 525 }, { 250, 100 } },
        ConversionCase { "doubleSize", 2, { 195 - 60, 550 + 40 }, { 120, 170 } }),
    [](const testing::TestParamInfo<ConversionCase>& tested) { return std::string(tested.param.name); });

TEST_F(ScaledTree, ConversionBetweenSiblingsAndRectangles)
{
    Ref<UIView> sibling = makeView(CGRectMake(10, 20, 50, 50));
    host->addSubview(sibling);
    scaled->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
    // The child's origin is (120, 0) in the scaled view: 30 left of and 150 above its centre,
    // halved, from that centre at host (195, 450): host (180, 375); the sibling's origin is
    // (10, 20).
    expectPoint(sibling->convertPointFromView(CGPointZero, child.get()), CGPointMake(170, 355));
    // The child's bounds through the scale: 30 by 30 from host (180, 375).
    expectRect(child->convertRectToView(child->bounds(), host.get()), CGRectMake(180, 375, 30, 30));
    // The frame is the transformed rectangle in the superview.
    expectRect(scaled->frame(), CGRectMake(120, 375, 150, 150));
    expectRect(scaled->bounds(), CGRectMake(0, 0, 300, 300));
    expectPoint(scaled->center(), CGPointMake(195, 450));
}

TEST_F(UIKitTest, WithoutAWindowNullMeansTheRootsSpace)
{
    Ref<UIView> root = makeView(CGRectMake(100, 100, 200, 200));
    Ref<UIView> child = makeView(CGRectMake(10, 10, 20, 20));
    root->addSubview(child);
    expectPoint(child->convertPointFromView(CGPointMake(15, 15), nullptr), CGPointMake(5, 5));
}

class HitTesting : public ScaledTree { };

TEST_F(HitTesting, FrontmostVisibleInteractiveViewWins)
{
    Ref<UIView> front = makeView(CGRectMake(0, 0, 60, 60));
    child->addSubview(front);
    auto hit = [&](CGPoint inWindow) { return window->hitTest(inWindow, nullptr); };
    // The child spans window (165..225, 400..460).
    struct Case {
        const char* what;
        std::function<void()> change;
        CGPoint point;
        UIView* expected;
    };
    Case cases[] = {
        { "the frontmost subview", [] {}, { 170, 405 }, front.get() },
        { "a hidden view is passed over", [&] { front->setHidden(true); }, { 170, 405 }, child.get() },
        { "so is one that takes no touches",
            [&] {
                front->setHidden(false);
                front->setUserInteractionEnabled(false);
            },
            { 170, 405 }, child.get() },
        { "and a transparent one", [&] { child->setAlpha(0); }, { 170, 405 }, scaled.get() },
        { "outside every subview, the view itself", [&] { child->setAlpha(1); }, { 50, 405 }, scaled.get() },
        { "right edge is outside", [] {}, { 225, 405 }, scaled.get() },
        { "outside the window", [] {}, { 500, 405 }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(hit(c.point), c.expected);
    }
}

TEST_F(UIKitTest, FrameAndBoundsAreTheLayers)
{
    Ref<UIView> view = makeView(CGRectMake(10, 20, 30, 40));
    expectRect(view->layer()->frame(), CGRectMake(10, 20, 30, 40));
    expectPoint(view->layer()->position(), CGPointMake(25, 40));
    view->setBounds(CGRectMake(0, 0, 50, 60));
    {
        SCOPED_TRACE("bounds grow about the centre");
        expectRect(view->frame(), CGRectMake(0, 10, 50, 60));
    }
    view->setCenter(CGPointMake(100, 100));
    expectRect(view->frame(), CGRectMake(75, 70, 50, 60));
    view->setAlpha(0.25);
    EXPECT_DOUBLE_EQ(view->layer()->opacity(), 0.25);
    view->setClipsToBounds(true);
    EXPECT_TRUE(view->layer()->masksToBounds());
    view->setBackgroundColor(UIColor::redColor());
    EXPECT_EQ(view->layer()->backgroundColor(), UIColor::redColor()->CGColor());
    view->setContentMode(UIViewContentModeScaleAspectFill);
    EXPECT_EQ(view->layer()->contentsGravity(), CALayerContentsGravity::ResizeAspectFill);
}

}
