/*
 * Checks the affine transform functions against values worked out by hand: mapping points, sizes
 * and rectangles, combining transforms, inverting them and recognising the identity. Point mapping
 * runs as a table of named parameterized cases, while the other tests build their transforms in
 * place. Results that may carry rounding go through the expectNear helpers or an equal tolerance,
 * and exact comparison is kept for the rest.
 */
#include <quartz/AffineTransform.h>
#include <support/GeometryExpectations.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance absorbs rounding from sines and cosines: the cosine of M_PI / 2 comes out near
// 6e-17, not 0.
void expectNear(CGPoint actual, CGPoint expected) { support::expectPoint(actual, expected, 1e-12); }

// Compares field by field, so a failure names the coefficient that differs.
void expectNear(const CGAffineTransform& actual, const CGAffineTransform& expected)
{
    EXPECT_NEAR(actual.a, expected.a, 1e-12);
    EXPECT_NEAR(actual.b, expected.b, 1e-12);
    EXPECT_NEAR(actual.c, expected.c, 1e-12);
    EXPECT_NEAR(actual.d, expected.d, 1e-12);
    EXPECT_NEAR(actual.tx, expected.tx, 1e-12);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-12);
}

struct ApplyCase {
    const char* name;
    CGAffineTransform transform;
    CGPoint point;
    CGPoint expected;
};

class TransformApplication : public testing::TestWithParam<ApplyCase> { };

TEST_P(TransformApplication, MapsThePoint)
{
    const ApplyCase& c = GetParam();
    expectNear(CGPointApplyAffineTransform(c.point, c.transform), c.expected);
}

// The two concat cases differ only in order: (1, 1) scaled and then moved goes through (2, 2) to
// (12, 2), but moved first it goes through (11, 1) to (22, 2). The names become part of the test
// names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, TransformApplication,
    testing::Values(ApplyCase { "identity", CGAffineTransformIdentity, { 3, 4 }, { 3, 4 } },
        ApplyCase { "scale", CGAffineTransformMakeScale(2, 3), { 3, 4 }, { 6, 12 } },
        ApplyCase { "iconShrink", CGAffineTransformMakeScale(0.85, 0.85), { 30, 30 }, { 25.5, 25.5 } },
        ApplyCase { "scaleToNothing", CGAffineTransformMakeScale(0, 0), { 30, -7 }, { 0, 0 } },
        ApplyCase { "translation", CGAffineTransformMakeTranslation(10, -5), { 3, 4 }, { 13, -1 } },
        ApplyCase { "stackIconDown", CGAffineTransformMakeTranslation(0, 8), { 12, 12 }, { 12, 20 } },
        // With y pointing down a quarter turn takes the x axis onto the y axis: clockwise.
        ApplyCase { "quarterTurn", CGAffineTransformMakeRotation(M_PI / 2), { 1, 0 }, { 0, 1 } },
        // x' = a x + c y + tx = 1 + 3 + 5, y' = b x + d y + ty = 2 + 4 + 6.
        ApplyCase { "general", CGAffineTransformMake(1, 2, 3, 4, 5, 6), { 1, 1 }, { 9, 12 } },
        ApplyCase { "concatScalesFirst", CGAffineTransformConcat(CGAffineTransformMakeScale(2, 2), CGAffineTransformMakeTranslation(10, 0)),
            { 1, 1 }, { 12, 2 } },
        ApplyCase { "concatMovesFirst", CGAffineTransformConcat(CGAffineTransformMakeTranslation(10, 0), CGAffineTransformMakeScale(2, 2)),
            { 1, 1 }, { 22, 2 } },
        // The forms that take a transform put the new step before it.
        ApplyCase { "scaleBeforeTranslation", CGAffineTransformScale(CGAffineTransformMakeTranslation(10, 0), 2, 2), { 1, 1 }, { 12, 2 } },
        ApplyCase { "translationBeforeScale", CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 2), 10, 0), { 1, 1 }, { 22, 2 } },
        ApplyCase {
            "rotationBeforeTranslation", CGAffineTransformRotate(CGAffineTransformMakeTranslation(5, 0), M_PI), { 1, 0 }, { 4, 0 } }),
    [](const testing::TestParamInfo<ApplyCase>& tested) { return std::string(tested.param.name); });

// Three checks for each transform: the inverse has the expected coefficients, combining the two
// gives the identity, and a point sent through both comes back.
TEST(TransformInversion, UndoesInvertibleTransforms)
{
    struct Case {
        CGAffineTransform transform;
        CGAffineTransform inverse;
    } cases[] = {
        { CGAffineTransformIdentity, CGAffineTransformIdentity },
        { CGAffineTransformMakeScale(2, 4), CGAffineTransformMakeScale(0.5, 0.25) },
        { CGAffineTransformMakeTranslation(3, -2), CGAffineTransformMakeTranslation(-3, 2) },
        // Determinant 1*4 - 2*3 = -2; worked out by hand from the adjugate.
        { CGAffineTransformMake(1, 2, 3, 4, 5, 6), CGAffineTransformMake(-2, 1, 1.5, -0.5, 1, -2) },
        { CGAffineTransformMakeRotation(M_PI / 2), CGAffineTransformMakeRotation(-M_PI / 2) },
    };
    for (const Case& c : cases) {
        // The cases have no names, so all six coefficients identify the one that failed.
        SCOPED_TRACE(testing::Message() << c.transform.a << " " << c.transform.b << " " << c.transform.c << " " << c.transform.d << " "
                                        << c.transform.tx << " " << c.transform.ty);
        EXPECT_TRUE(CGAffineTransformIsInvertible(c.transform));
        CGAffineTransform inverse = CGAffineTransformInvert(c.transform);
        // For the general case, dividing by the determinant -2 gives a = 4 / -2 = -2, b = -2 / -2
        // = 1 and tx = (3*6 - 4*5) / -2 = 1.
        expectNear(inverse, c.inverse);
        expectNear(CGAffineTransformConcat(c.transform, inverse), CGAffineTransformIdentity);
        // The general case takes (7, -3) to (3, 8), and its inverse takes that back to (7, -3).
        expectNear(CGPointApplyAffineTransform(CGPointApplyAffineTransform({ 7, -3 }, c.transform), inverse), { 7, -3 });
    }
}

TEST(TransformInversion, LeavesSingularTransformsUnchanged)
{
    // All three have determinant 0. The last shows that nonzero coefficients are not enough: 1*4 -
    // 2*2 = 0, since its second row is twice the first.
    for (CGAffineTransform singular :
        { CGAffineTransformMakeScale(0, 0), CGAffineTransformMakeScale(1, 0), CGAffineTransformMake(1, 2, 2, 4, 3, 3) }) {
        SCOPED_TRACE(testing::Message() << singular.a << " " << singular.d);
        EXPECT_FALSE(CGAffineTransformIsInvertible(singular));
        // Exact equality fits here because the input should come back untouched, with no
        // arithmetic to round it.
        EXPECT_EQ(CGAffineTransformInvert(singular), singular) << "the platform hands back a transform it cannot invert";
    }
}

TEST(TransformApplication, SizesIgnoreTranslationAndRectanglesTakeTheirBoundingBox)
{
    // Scaling comes first, so the translation stays 100 and is not multiplied; a size of 10 by 10
    // must still become just 20 by 30.
    CGAffineTransform t = CGAffineTransformConcat(CGAffineTransformMakeScale(2, 3), CGAffineTransformMakeTranslation(100, 100));
    EXPECT_EQ(CGSizeApplyAffineTransform({ 10, 10 }, t), CGSizeMake(20, 30));

    // A quarter turn of (0, 0, 10, 20): the corners land on (0, 0), (0, 10), (-20, 0) and (-20, 10).
    CGRect turned = CGRectApplyAffineTransform(CGRectMake(0, 0, 10, 20), CGAffineTransformMakeRotation(M_PI / 2));
    // The origin is the smallest x and y among the turned corners, not the image of the old
    // origin, and width and height trade places.
    EXPECT_NEAR(turned.origin.x, -20, 1e-12);
    EXPECT_NEAR(turned.origin.y, 0, 1e-12);
    EXPECT_NEAR(turned.size.width, 20, 1e-12);
    EXPECT_NEAR(turned.size.height, 10, 1e-12);
}

// Recognition goes by the coefficients, not by how the transform was made: a scale of 1 and a move
// of 0 both count, while a scale of 0 has zeros where the identity has ones.
TEST(TransformIdentity, IsRecognised)
{
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformMakeScale(1, 1)));
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformMakeTranslation(0, 0)));
    EXPECT_FALSE(CGAffineTransformIsIdentity(CGAffineTransformMakeScale(0, 0)));
}

}
