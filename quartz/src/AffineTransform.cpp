/*
 * Builds, inverts and composes 2D affine transforms and applies them to sizes and rectangles.
 * Scale, translate and rotate each make a small transform and concatenate it in front of the given
 * one, so the new step acts on a point before t does.
 */
#include <quartz/AffineTransform.h>

#include <algorithm>
#include <cmath>

CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle)
{
    CGFloat cosine = std::cos(angle);
    CGFloat sine = std::sin(angle);
    return { cosine, sine, -sine, cosine, 0, 0 };
}

bool CGAffineTransformEqualToTransform(CGAffineTransform t1, CGAffineTransform t2) { return t1 == t2; }

bool CGAffineTransformIsInvertible(CGAffineTransform t)
{
    // A NaN or infinite determinant counts as not invertible, just like zero.
    CGFloat determinant = t.a * t.d - t.b * t.c;
    return determinant != 0 && std::isfinite(determinant);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t)
{
    // A transform without an inverse comes back unchanged, with no error; a caller that must tell
    // the cases apart asks CGAffineTransformIsInvertible first.
    if (!CGAffineTransformIsInvertible(t))
        return t;
    CGFloat determinant = t.a * t.d - t.b * t.c;
    // Scale 2 with tx 10 has determinant 4 and inverts to scale 0.5 with tx -5: x = 3 maps to 16
    // and back to 3.
    return {
        t.d / determinant,
        -t.b / determinant,
        -t.c / determinant,
        t.a / determinant,
        (t.c * t.ty - t.d * t.tx) / determinant,
        (t.b * t.tx - t.a * t.ty) / determinant,
    };
}

CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy)
{
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}

CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty)
{
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}

CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle)
{
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t)
{
    // A size has no place, so tx and ty are left out; a half turn makes both results negative.
    return { t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height };
}

CGRect CGRectApplyAffineTransform(CGRect rect, CGAffineTransform t)
{
    if (CGRectIsNull(rect))
        return rect;
    // Under rotation any corner may become the outermost, so all four are mapped and their
    // bounding box is returned. A quarter turn of (0, 0, 10, 20) gives about (-20, 0, 20, 10).
    CGPoint corners[] = {
        CGPointApplyAffineTransform({ CGRectGetMinX(rect), CGRectGetMinY(rect) }, t),
        CGPointApplyAffineTransform({ CGRectGetMaxX(rect), CGRectGetMinY(rect) }, t),
        CGPointApplyAffineTransform({ CGRectGetMinX(rect), CGRectGetMaxY(rect) }, t),
        CGPointApplyAffineTransform({ CGRectGetMaxX(rect), CGRectGetMaxY(rect) }, t),
    };
    CGFloat minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const CGPoint& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}
