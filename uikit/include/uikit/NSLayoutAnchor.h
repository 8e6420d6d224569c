#pragma once

// Layout anchors: one edge, centre line or dimension of a view or layout guide, from which
// constraints are made. A view answers its eight anchors (the same object each time):
//
//     Ref<NSLayoutConstraint> c = card->bottomAnchor()->constraintEqualToAnchor(router->topAnchor(), -32);
//     Ref<NSLayoutConstraint> w = router->widthAnchor()->constraintEqualToConstant(300);
//
// A made constraint is not active until it is activated (NSLayoutConstraint.h). The three
// kinds mirror the platform's: x-axis anchors tie only to x-axis anchors, y-axis ones to
// y-axis ones, dimensions to dimensions or constants. A constraint between anchors of two
// axes is refused with one diagnostic line and comes out null.
//
// An anchor holds its view or guide weakly, so a view's anchors never keep it alive.

#include <foundation/NSObject.h>
#include <quartz/Geometry.h>
#include <uikit/Layout/LayoutTypes.h>

class NSLayoutConstraint;

class NSLayoutAnchor : public NSObject {
public:
    static Class staticClass();

    NSLayoutAnchor() = default;
    NSLayoutAnchor(Object* item, layout::ItemId, layout::LayoutAttribute);

    // this == other; this == other + constant.
    Ref<NSLayoutConstraint> constraintEqualToAnchor(NSLayoutAnchor* other) const;
    Ref<NSLayoutConstraint> constraintEqualToAnchor(NSLayoutAnchor* other, CGFloat constant) const;

    // The view or layout guide the anchor belongs to; null once it is gone.
    Object* item() const { return m_item.get(); }
    layout::ItemId layoutItem() const { return m_layoutItem; }
    layout::LayoutAttribute attribute() const { return m_attribute; }

    Ref<NSString> description() const override;

protected:
    WeakRef<Object> m_item;
    layout::ItemId m_layoutItem;
    layout::LayoutAttribute m_attribute { layout::LayoutAttribute::Top };
};

class NSLayoutXAxisAnchor : public NSLayoutAnchor {
public:
    static Class staticClass();
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutYAxisAnchor : public NSLayoutAnchor {
public:
    static Class staticClass();
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutDimension : public NSLayoutAnchor {
public:
    static Class staticClass();
    using NSLayoutAnchor::NSLayoutAnchor;

    // this == constant.
    Ref<NSLayoutConstraint> constraintEqualToConstant(CGFloat constant) const;
};
