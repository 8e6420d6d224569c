#pragma once

// The plane the layer tree lives in: points, sizes and rectangles in points, as doubles. The y
// axis points down, so a rectangle's origin is its top-left corner when its size is positive.
//
//     CGRect cell = CGRectMake(0, 0, 60, 60);
//     CGRect ring = CGRectInset(cell, 1.25, 1.25); // (1.25, 1.25, 57.5, 57.5)
//     bool hit = CGRectContainsPoint(cell, CGPointMake(59.9, 0)); // true; x = 60 would miss
//
// Rectangles may have a negative width or height; the functions below work on the
// standardised rectangle (the same area with a non-negative size), as the platform's do. The
// null rectangle (CGRectNull, an infinite origin) is what an inset that eats a rectangle up
// gives; it contains nothing.

#include <runtime/Encoding.h>

#include <cmath>
#include <limits>

using CGFloat = double;

struct CGPoint {
    CGFloat x { 0 };
    CGFloat y { 0 };
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width { 0 };
    CGFloat height { 0 };
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

template<> struct rt::Encoding<CGPoint> {
    static constexpr EncodingString value { "{CGPoint=dd}" };
};
template<> struct rt::Encoding<CGSize> {
    static constexpr EncodingString value { "{CGSize=dd}" };
};
template<> struct rt::Encoding<CGRect> {
    static constexpr EncodingString value { "{CGRect={CGPoint=dd}{CGSize=dd}}" };
};

inline constexpr CGPoint CGPointZero {};
inline constexpr CGSize CGSizeZero {};
inline constexpr CGRect CGRectZero {};
inline constexpr CGRect CGRectNull { { std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity() }, { 0, 0 } };

constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) { return { x, y }; }
constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) { return { width, height }; }
constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return { { x, y }, { width, height } }; }

inline bool CGRectIsNull(CGRect rect) { return std::isinf(rect.origin.x) || std::isinf(rect.origin.y); }

// The same area with a non-negative width and height.
CGRect CGRectStandardize(CGRect);
CGFloat CGRectGetMinX(CGRect);
CGFloat CGRectGetMidX(CGRect);
CGFloat CGRectGetMaxX(CGRect);
CGFloat CGRectGetMinY(CGRect);
CGFloat CGRectGetMidY(CGRect);
CGFloat CGRectGetMaxY(CGRect);
CGFloat CGRectGetWidth(CGRect);
CGFloat CGRectGetHeight(CGRect);
// True for the null rectangle and for rectangles of no area.
bool CGRectIsEmpty(CGRect);
bool CGRectEqualToRect(CGRect, CGRect);
bool CGPointEqualToPoint(CGPoint, CGPoint);
bool CGSizeEqualToSize(CGSize, CGSize);

// Moves every edge inwards by dx horizontally and dy vertically (outwards for negative
// values). A rectangle that would end with a negative width or height becomes CGRectNull.
CGRect CGRectInset(CGRect, CGFloat dx, CGFloat dy);
CGRect CGRectOffset(CGRect, CGFloat dx, CGFloat dy);
// The left and top edges are inside, the right and bottom edges outside, so rectangles that
// tile the plane never both claim a point. An empty or null rectangle contains nothing.
bool CGRectContainsPoint(CGRect, CGPoint);
// Whether every point of the second rectangle lies in the first.
bool CGRectContainsRect(CGRect, CGRect);
// The overlap of two rectangles, or CGRectNull when they do not overlap.
CGRect CGRectIntersection(CGRect, CGRect);
bool CGRectIntersectsRect(CGRect, CGRect);
// The smallest rectangle holding both; the null rectangle is the identity.
CGRect CGRectUnion(CGRect, CGRect);
// The rectangle with integral edges that holds this one.
CGRect CGRectIntegral(CGRect);
