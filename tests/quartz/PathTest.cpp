/*
 * Checks paths element by element, from ovals and mutable paths to quadratic curves and rounded
 * rectangles, and ends with colours as values. Two of the tests evaluate curves through cubicAt,
 * which needs the start point handed in because a curve element holds only its two control points
 * and its end. A test that walks several curves must therefore carry each end forward as the next
 * start. Coordinates that should come out unrounded are compared exactly; computed curve points
 * get a small tolerance.
 */
#include <quartz/CGColor.h>
#include <quartz/CGPath.h>
#include <runtime/Class.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Weights the four points by the Bernstein polynomials, for s from 0 to 1. The element must be a
// cubic curve, so callers assert its type first. At s = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
CGPoint cubicAt(CGPoint p0, const CGPathElement& curve, double s)
{
    double u = 1 - s;
    double b0 = u * u * u, b1 = 3 * u * u * s, b2 = 3 * u * s * s, b3 = s * s * s;
    return { b0 * p0.x + b1 * curve.points[0].x + b2 * curve.points[1].x + b3 * curve.points[2].x,
        b0 * p0.y + b1 * curve.points[0].y + b2 * curve.points[1].y + b3 * curve.points[2].y };
}

TEST(OvalPath, IsFourCubicArcsOnTheInscribedEllipse)
{
    // The selection ring: the oval in (1.25, 1.25, 57.5, 57.5), a circle of radius 28.75
    // about (30, 30).
    Ref<CGPath> oval = CGPathCreateWithEllipseInRect(CGRectMake(1.25, 1.25, 57.5, 57.5), nullptr);
    const auto& elements = oval->elements();
    // A move, four curves and a close. The fatal assertion ends the test here on a wrong count,
    // before the fixed indexes up to 5 could run past the end.
    ASSERT_EQ(elements.size(), 6u);
    EXPECT_EQ(elements[0].type, CGPathElementType::MoveToPoint);
    EXPECT_EQ(elements[0].points[0], CGPointMake(58.75, 30)) << "it starts at the right end of the horizontal axis";
    // Centre 30 plus or minus the radius 28.75 gives 58.75 and 1.25. The order matters: largest y
    // first, then left, smallest y, and back to the starting point.
    CGPoint ends[] = { { 30, 58.75 }, { 1.25, 30 }, { 30, 1.25 }, { 58.75, 30 } };
    CGPoint start = elements[0].points[0];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "arc " << i);
        const CGPathElement& arc = elements[1 + i];
        ASSERT_EQ(arc.type, CGPathElementType::AddCurveToPoint);
        EXPECT_NEAR(arc.points[2].x, ends[i].x, 1e-12);
        EXPECT_NEAR(arc.points[2].y, ends[i].y, 1e-12);
        for (double s : { 0.1, 0.25, 0.5, 0.75, 0.9 }) {
            CGPoint p = cubicAt(start, arc, s);
            double radius = std::hypot(p.x - 30, p.y - 30);
            // The quarter-circle Bézier meets the circle at its middle and strays by under
            // 0.03 % elsewhere.
            if (s == 0.5)
                EXPECT_NEAR(radius, 28.75, 1e-9);
            else
                EXPECT_NEAR(radius, 28.75, 28.75 * 3e-4);
        }
        // Without this step the later arcs would be evaluated from the first arc's start and miss
        // the circle.
        start = arc.points[2];
    }
    EXPECT_EQ(elements[5].type, CGPathElementType::CloseSubpath);
    EXPECT_EQ(oval->boundingBox(), CGRectMake(1.25, 1.25, 57.5, 57.5)) << "the control points lie on the rectangle's sides";
    // The first arc runs down first (clockwise on screen): its first control point is below the start.
    EXPECT_GT(elements[1].points[0].y, 30);
}

TEST(OvalPath, OfAnEllipseUsesEachAxisRadius)
{
    Ref<CGPath> oval = CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 40, 20), nullptr);
    const CGPathElement& first = oval->elements()[1];
    // The centre is (20, 10) and the radii are 20 and 10. The first arc leaves (40, 10)
    // vertically, so its first control point is offset by the y radius; it reaches (20, 20)
    // horizontally, so its second is offset by the x radius.
    EXPECT_NEAR(first.points[0].y, 10 + 10 * quartz::circleArcKappa, 1e-12);
    EXPECT_NEAR(first.points[1].x, 20 + 20 * quartz::circleArcKappa, 1e-12);
    EXPECT_TRUE(CGPathCreateWithEllipseInRect(CGRectNull, nullptr)->isEmpty());
}

TEST(MutablePath, BuildsTransformedElementsAndCopiesAreImmutable)
{
    Ref<CGMutablePath> path = CGPathCreateMutable();
    CGAffineTransform shift = CGAffineTransformMakeTranslation(10, 0);
    path->addLineToPoint({ 5, 5 });
    ASSERT_EQ(path->elements().size(), 2u);
    EXPECT_EQ(path->elements()[0].type, CGPathElementType::MoveToPoint) << "a line with no subpath first opens one";
    EXPECT_EQ(path->elements()[0].points[0], CGPointMake(0, 0));
    path->closeSubpath();
    EXPECT_EQ(path->currentPoint(), CGPointMake(0, 0)) << "a close returns to the subpath's start";

    // The transform applies to the point as it is added, (1, 1) becoming (11, 1), and the current
    // point is kept in transformed coordinates.
    path->moveToPoint({ 1, 1 }, &shift);
    EXPECT_EQ(path->currentPoint(), CGPointMake(11, 1));
    Ref<CGPath> snapshot = path->copy();
    path->addLineToPoint({ 2, 2 });
    EXPECT_EQ(snapshot->elements().size(), 4u) << "a copy keeps what was built when it was made";
    EXPECT_EQ(path->elements().size(), 5u);

    Ref<CGMutablePath> twice = CGPathCreateMutable();
    twice->addPath(*snapshot);
    // Source and destination are the same list here: four elements must become eight, without the
    // loop chasing its own growing end.
    twice->addPath(*twice);
    EXPECT_EQ(twice->elements().size(), 8u) << "a path can be added to itself";
}

TEST(MutablePath, QuadraticCurvesBecomeTheSameCubic)
{
    Ref<CGMutablePath> path = CGPathCreateMutable();
    path->moveToPoint({ 0, 0 });
    // Raising the degree puts each cubic control two thirds of the way from an end to the
    // quadratic's control: about (6.67, 13.33) and (13.33, 13.33).
    path->addQuadCurveToPoint({ 10, 20 }, { 20, 0 });
    const CGPathElement& curve = path->elements()[1];
    ASSERT_EQ(curve.type, CGPathElementType::AddCurveToPoint);
    for (double s : { 0.2, 0.5, 0.8 }) {
        // The quadratic itself: (1-s)^2 P0 + 2 s (1-s) C + s^2 P1.
        CGPoint quadratic { 2 * s * (1 - s) * 10 + s * s * 20, 2 * s * (1 - s) * 20 };
        CGPoint cubic = cubicAt({ 0, 0 }, curve, s);
        EXPECT_NEAR(cubic.x, quadratic.x, 1e-12);
        EXPECT_NEAR(cubic.y, quadratic.y, 1e-12);
    }
}

TEST(RoundedRectPath, LimitsItsCornersToHalfTheSides)
{
    Ref<CGPath> pill = CGPathCreateWithRoundedRect(CGRectMake(0, 0, 100, 20), 50, 50, nullptr);
    // The corners are cut down to 50 wide (half the width) and 10 high (half the height), so
    // the top edge has no straight part: its line starts and ends in the middle.
    const auto& elements = pill->elements();
    ASSERT_GE(elements.size(), 2u);
    EXPECT_EQ(elements[0].points[0], CGPointMake(50, 0));
    EXPECT_EQ(elements[1].points[0], CGPointMake(50, 0));
    EXPECT_EQ(pill->boundingBox(), CGRectMake(0, 0, 100, 20));

    Ref<CGPath> square = CGPathCreateWithRoundedRect(CGRectMake(0, 0, 10, 10), 0, 0, nullptr);
    EXPECT_EQ(square->elements().size(), 5u) << "no radius: a plain rectangle of four corners and a close";
}

TEST(Color, IsAnImmutableValueSharedByReference)
{
    Ref<CGColor> black = CGColorCreateSRGB(0, 0, 0, 1);
    Ref<CGColor> shadow = CGColorCreateCopyWithAlpha(black.get(), 0.5);
    EXPECT_EQ(black->alpha(), 1) << "the copy leaves the original alone";
    EXPECT_EQ(shadow->components(), (CGColorComponents { 0, 0, 0, 0.5 }));
    // Two separately created objects compare equal, so equality goes by value and not by pointer.
    // The temporary reference lives until the call has returned.
    EXPECT_TRUE(CGColorEqualToColor(black.get(), CGColorCreateSRGB(0, 0, 0, 1).get()));
    EXPECT_FALSE(CGColorEqualToColor(black.get(), nullptr));
    EXPECT_TRUE(CGColorEqualToColor(nullptr, nullptr));
    EXPECT_EQ(CGColorCreateSRGB(1.2, -0.1, 0, 1)->red(), 1.2) << "components are kept as given; whoever draws clamps them";
    EXPECT_TRUE(black->isKindOfClass(objc_getClass("CGColor")));
}

}
