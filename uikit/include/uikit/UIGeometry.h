#pragma once

// The view toolkit's small geometric types and numbers: edge insets, the "no intrinsic size"
// metric, and the insetting helpers. Points, sizes, rectangles and transforms are quartz's.
//
//     Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
//     UIEdgeInsets insets = UIEdgeInsetsMake(10, 10, 10, 10);
//     CGRect image = UIEdgeInsetsInsetRect(button->bounds(), insets); // 10 points in on each side

#include <foundation/NSObject.h>
#include <quartz/AffineTransform.h>
#include <quartz/Geometry.h>

struct UIEdgeInsets {
    CGFloat top { 0 };
    CGFloat left { 0 };
    CGFloat bottom { 0 };
    CGFloat right { 0 };
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

template<> struct rt::Encoding<UIEdgeInsets> {
    static constexpr EncodingString value { "{UIEdgeInsets=dddd}" };
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero {};

constexpr UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) { return { top, left, bottom, right }; }

// The rectangle with each edge moved inwards by its inset (outwards for a negative one). A
// rectangle that the insets eat up keeps its origin moved and a size of 0 rather than turning
// negative.
inline CGRect UIEdgeInsetsInsetRect(CGRect rect, UIEdgeInsets insets)
{
    rect = CGRectStandardize(rect);
    CGFloat width = rect.size.width - insets.left - insets.right;
    CGFloat height = rect.size.height - insets.top - insets.bottom;
    return CGRectMake(rect.origin.x + insets.left, rect.origin.y + insets.top, width > 0 ? width : 0, height > 0 ? height : 0);
}

// What intrinsicContentSize answers for a dimension that a view has no natural size for.
inline constexpr CGFloat UIViewNoIntrinsicMetric = -1;
