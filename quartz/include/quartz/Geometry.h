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

// The small functions are defined here, so that hit tests, frames and conversions, which call
// them many times for every event, need no call into the library for each.

// The same area with a non-negative width and height.
inline CGRect CGRectStandardize(CGRect rect)
{
    if (CGRectIsNull(rect))
        return rect;
    if (rect.size.width < 0) {
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

inline CGFloat CGRectGetMinX(CGRect rect) { return CGRectStandardize(rect).origin.x; }
inline CGFloat CGRectGetMinY(CGRect rect) { return CGRectStandardize(rect).origin.y; }
inline CGFloat CGRectGetWidth(CGRect rect) { return std::abs(rect.size.width); }
inline CGFloat CGRectGetHeight(CGRect rect) { return std::abs(rect.size.height); }
inline CGFloat CGRectGetMidX(CGRect rect) { return CGRectGetMinX(rect) + CGRectGetWidth(rect) / 2; }
inline CGFloat CGRectGetMidY(CGRect rect) { return CGRectGetMinY(rect) + CGRectGetHeight(rect) / 2; }
inline CGFloat CGRectGetMaxX(CGRect rect) { return CGRectGetMinX(rect) + CGRectGetWidth(rect); }
inline CGFloat CGRectGetMaxY(CGRect rect) { return CGRectGetMinY(rect) + CGRectGetHeight(rect); }
// True for the null rectangle and for rectangles of no area.
inline bool CGRectIsEmpty(CGRect rect) { return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0; }
bool CGRectEqualToRect(CGRect, CGRect);
inline bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a == b; }
inline bool CGSizeEqualToSize(CGSize a, CGSize b) { return a == b; }

// Moves every edge inwards by dx horizontally and dy vertically (outwards for negative
// values). A rectangle that would end with a negative width or height becomes CGRectNull.
CGRect CGRectInset(CGRect, CGFloat dx, CGFloat dy);
CGRect CGRectOffset(CGRect, CGFloat dx, CGFloat dy);
// The left and top edges are inside, the right and bottom edges outside, so rectangles that
// tile the plane never both claim a point. An empty or null rectangle contains nothing.
inline bool CGRectContainsPoint(CGRect rect, CGPoint point)
{
    if (CGRectIsEmpty(rect))
        return false;
    rect = CGRectStandardize(rect);
    return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width && point.y >= rect.origin.y
        && point.y < rect.origin.y + rect.size.height;
}
// Whether every point of the second rectangle lies in the first.
bool CGRectContainsRect(CGRect, CGRect);
// The overlap of two rectangles, or CGRectNull when they do not overlap.
CGRect CGRectIntersection(CGRect, CGRect);
bool CGRectIntersectsRect(CGRect, CGRect);
// The smallest rectangle holding both; the null rectangle is the identity.
CGRect CGRectUnion(CGRect, CGRect);
// The rectangle with integral edges that holds this one.
CGRect CGRectIntegral(CGRect);
