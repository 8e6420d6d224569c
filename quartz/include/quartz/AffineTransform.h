#pragma once

// Affine transforms of the plane, in the platform's row-vector form: a point (x, y) becomes
// (a x + c y + tx, b x + d y + ty).
//
//     CGAffineTransform t = CGAffineTransformConcat(CGAffineTransformMakeScale(2, 2),
//                                                   CGAffineTransformMakeTranslation(10, 0));
//     CGPointApplyAffineTransform(CGPointMake(1, 1), t); // (12, 2): scaled first, then moved
//
// Pitfall: CGAffineTransformConcat(t1, t2) applies t1 first. The Scale/Translate/Rotate
// forms that take a transform put the new step before it, as the platform does.

#include <quartz/Geometry.h>

struct CGAffineTransform {
    CGFloat a { 1 };
    CGFloat b { 0 };
    CGFloat c { 0 };
    CGFloat d { 1 };
    CGFloat tx { 0 };
    CGFloat ty { 0 };
    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

template<> struct rt::Encoding<CGAffineTransform> {
    static constexpr EncodingString value { "{CGAffineTransform=dddddd}" };
};

inline constexpr CGAffineTransform CGAffineTransformIdentity {};

constexpr CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty)
{
    return { a, b, c, d, tx, ty };
}
constexpr CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return { sx, 0, 0, sy, 0, 0 }; }
constexpr CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return { 1, 0, 0, 1, tx, ty }; }
// A rotation by the angle in radians; with y pointing down, a positive angle turns clockwise
// on screen.
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);

inline bool CGAffineTransformIsIdentity(CGAffineTransform t) { return t == CGAffineTransformIdentity; }
bool CGAffineTransformEqualToTransform(CGAffineTransform, CGAffineTransform);

// t1 followed by t2. Defined here, as the point mapping below is: layers compose and apply
// transforms for every frame, hit test and conversion.
inline CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2)
{
    return {
        t1.a * t2.a + t1.b * t2.c,
        t1.a * t2.b + t1.b * t2.d,
        t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d,
        t1.tx * t2.a + t1.ty * t2.c + t2.tx,
        t1.tx * t2.b + t1.ty * t2.d + t2.ty,
    };
}
// The transform that undoes t. A transform that cannot be undone (its determinant is zero or
// not finite, as with a scale by 0) is returned unchanged, as the platform does.
CGAffineTransform CGAffineTransformInvert(CGAffineTransform t);
// Whether t can be undone.
bool CGAffineTransformIsInvertible(CGAffineTransform t);

// t preceded by a scale, a translation or a rotation.
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle);

inline CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t)
{
    return { t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty };
}
// Sizes are vectors: the translation does not apply.
CGSize CGSizeApplyAffineTransform(CGSize, CGAffineTransform);
// The smallest upright rectangle holding the transformed corners of the rectangle.
CGRect CGRectApplyAffineTransform(CGRect, CGAffineTransform);
