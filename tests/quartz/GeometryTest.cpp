/*
 * Checks the rectangle functions against worked numbers: hit testing, insets, edges, intersection,
 * union, containment and rounding out to whole points. Two rules run through the cases. A
 * rectangle with a negative size is first turned into the positive one that covers the same area,
 * and the null rectangle, which means no rectangle at all, is kept apart from one whose width or
 * height is merely zero.
 */
#include <quartz/Geometry.h>

#include <gtest/gtest.h>

namespace {

struct HitCase {
    // Becomes the last part of the test's name through the generator passed to
    // INSTANTIATE_TEST_SUITE_P, so it has to be unique in the list and hold only letters, digits
    // and underscores.
    const char* name;
    CGRect rect;
    CGPoint point;
    bool inside;
};

class RectContainsPoint : public testing::TestWithParam<HitCase> { };

TEST_P(RectContainsPoint, LeftAndTopEdgesInRightAndBottomEdgesOut)
{
    const HitCase& c = GetParam();
    EXPECT_EQ(CGRectContainsPoint(c.rect, c.point), c.inside);
}

// A 60-point cell at (10, 20): x from 10 (in) to 70 (out), y from 20 (in) to 80 (out).
INSTANTIATE_TEST_SUITE_P(Edges, RectContainsPoint,
    testing::Values(HitCase { "centre", CGRectMake(10, 20, 60, 60), { 40, 50 }, true },
        HitCase { "topLeftCorner", CGRectMake(10, 20, 60, 60), { 10, 20 }, true },
        HitCase { "leftEdge", CGRectMake(10, 20, 60, 60), { 10, 50 }, true },
        HitCase { "topEdge", CGRectMake(10, 20, 60, 60), { 40, 20 }, true },
        HitCase { "rightEdge", CGRectMake(10, 20, 60, 60), { 70, 50 }, false },
        HitCase { "bottomEdge", CGRectMake(10, 20, 60, 60), { 40, 80 }, false },
        HitCase { "bottomRightCorner", CGRectMake(10, 20, 60, 60), { 70, 80 }, false },
        HitCase { "justInsideRight", CGRectMake(10, 20, 60, 60), { 69.999, 79.999 }, true },
        HitCase { "justLeftOfLeft", CGRectMake(10, 20, 60, 60), { 9.999, 50 }, false },
        HitCase { "justAboveTop", CGRectMake(10, 20, 60, 60), { 40, 19.999 }, false },
        // A negative size covers the same area as its standardised form, (-50, -40, 60, 60).
        HitCase { "negativeSizeInside", CGRectMake(10, 20, -60, -60), { -50, -40 }, true },
        HitCase { "negativeSizeFarEdge", CGRectMake(10, 20, -60, -60), { 10, 20 }, false },
        HitCase { "emptyWidth", CGRectMake(10, 20, 0, 60), { 10, 30 }, false }, HitCase { "nullRect", CGRectNull, { 0, 0 }, false }),
    [](const testing::TestParamInfo<HitCase>& tested) { return std::string(tested.param.name); });

// The half-open rule at work: x = 50 is the right edge of one rectangle and the left edge of the
// next, and only the next one claims it. With both edges counted in, a touch on the border would
// hit two neighbours.
TEST(RectContainsPoint, AdjacentRectanglesNeverBothClaimAPoint)
{
    CGRect left = CGRectMake(0, 0, 50, 50);
    CGRect right = CGRectMake(50, 0, 50, 50);
    for (double y : { 0.0, 25.0, 49.5 }) {
        SCOPED_TRACE(y);
        EXPECT_FALSE(CGRectContainsPoint(left, { 50, y }));
        EXPECT_TRUE(CGRectContainsPoint(right, { 50, y }));
    }
}

TEST(RectInset, MovesEveryEdgeAndEatsRectanglesUp)
{
    struct Case {
        CGRect rect;
        // Each amount applies to both sides, positive inwards and negative outwards: a width of 20
        // with dx 5 becomes 10, a height of 40 with dy -5 becomes 50.
        double dx, dy;
        CGRect expected;
    } cases[] = {
        // The selection ring's rectangle: a 60-point cell inset by half a 2.5-point line.
        { CGRectMake(0, 0, 60, 60), 1.25, 1.25, CGRectMake(1.25, 1.25, 57.5, 57.5) },
        { CGRectMake(10, 10, 20, 40), 5, -5, CGRectMake(15, 5, 10, 50) },
        { CGRectMake(0, 0, 10, 10), 5, 5, CGRectMake(5, 5, 0, 0) },
        // Standardised first: (-10, -10, 10, 10) inset by 2.
        { CGRectMake(0, 0, -10, -10), 2, 2, CGRectMake(-8, -8, 6, 6) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.origin.x << "," << c.rect.size.width << " by " << c.dx << "," << c.dy);
        // Exact comparison works because the inputs and results are whole numbers or quarters,
        // which doubles hold without rounding.
        EXPECT_EQ(CGRectInset(c.rect, c.dx, c.dy), c.expected);
    }
    // An inset of exactly half, 5 from 10, still gives a rectangle of zero size at (5, 5). With 6
    // the width would be 10 - 12 = -2, and the answer is null instead of a negative width.
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 10, 10), 6, 0))) << "an inset wider than half the width leaves nothing";
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectNull, -5, -5)));
}

TEST(RectEdges, MinMidMaxOfStandardisedRectangles)
{
    // The width of -4 runs back from x = 10, so the rectangle spans 6 to 10 with its middle at 8.
    CGRect rect = CGRectMake(10, 20, -4, 6);
    EXPECT_EQ(CGRectGetMinX(rect), 6);
    EXPECT_EQ(CGRectGetMidX(rect), 8);
    EXPECT_EQ(CGRectGetMaxX(rect), 10);
    EXPECT_EQ(CGRectGetMinY(rect), 20);
    EXPECT_EQ(CGRectGetMidY(rect), 23);
    EXPECT_EQ(CGRectGetMaxY(rect), 26);
    EXPECT_EQ(CGRectGetWidth(rect), 4);
}

TEST(RectSetOperations, IntersectionUnionAndIntegral)
{
    CGRect a = CGRectMake(0, 0, 10, 10);
    CGRect b = CGRectMake(5, -5, 10, 10);
    // The overlap takes the larger minimum and the smaller maximum on each axis: x from 5 to 10, y
    // from 0 to 5. The union takes the opposite ones: x from 0 to 15, y from -5 to 10.
    EXPECT_EQ(CGRectIntersection(a, b), CGRectMake(5, 0, 5, 5));
    EXPECT_EQ(CGRectUnion(a, b), CGRectMake(0, -5, 15, 15));
    EXPECT_TRUE(CGRectIntersectsRect(a, b));

    CGRect touching = CGRectMake(10, 0, 5, 5);
    EXPECT_EQ(CGRectIntersection(a, touching), CGRectMake(10, 0, 0, 5)) << "rectangles that share an edge meet in a line";
    EXPECT_FALSE(CGRectIntersectsRect(a, touching)) << "a line has no area";
    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(a, CGRectMake(20, 20, 1, 1))));
    EXPECT_EQ(CGRectUnion(CGRectNull, b), b) << "the null rectangle adds nothing to a union";

    // Unlike a point, a contained rectangle may reach the right and bottom edges: 2 + 8 = 10 still
    // fits, 2 + 9 = 11 does not.
    EXPECT_TRUE(CGRectContainsRect(a, CGRectMake(2, 2, 8, 8)));
    EXPECT_FALSE(CGRectContainsRect(a, CGRectMake(2, 2, 9, 8)));

    // The edges are rounded outwards, not the size: x from 0.5 to 10.5 becomes 0 to 11, y from
    // 1.25 to 3.75 becomes 1 to 4.
    EXPECT_EQ(CGRectIntegral(CGRectMake(0.5, 1.25, 10, 2.5)), CGRectMake(0, 1, 11, 3));
}

}
