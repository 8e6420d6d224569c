#pragma once

// Layout anchors: one edge, centre line or dimension of a view or layout guide, from which
// constraints are made. A view answers its eight anchors (the same object each time):
//
//     void placeAbove(UIView* card, UIView* router)
//     {
//         Ref<NSLayoutConstraint> c = card->bottomAnchor()->constraintEqualToAnchor(router->topAnchor(), -32);
//         Ref<NSLayoutConstraint> w = router->widthAnchor()->constraintEqualToConstant(300);
//     }
//
// A made constraint is not active until it is activated (NSLayoutConstraint.h). The three
// kinds mirror the platform's: x-axis anchors tie only to x-axis anchors, y-axis ones to
// y-axis ones, dimensions to dimensions or constants. A constraint between anchors of two
// axes is refused with one diagnostic line and comes out null.
//
// An anchor holds its view or guide weakly, so a view's anchors never keep it alive.

#include <foundation/NSObject.h>
#include <quartz/Geometry.h>
#include <uikit/LayoutItem.h>
#include <uikit/NSLayoutConstraint.h>

class NSLayoutAnchor : public NSObject {
public:
    static Class staticClass();

    NSLayoutAnchor() = default;
    NSLayoutAnchor(Object* item, uikit::LayoutItem, NSLayoutAttribute);

    // this == other; this == other + constant.
    Ref<NSLayoutConstraint> constraintEqualToAnchor(NSLayoutAnchor* other) const;
    Ref<NSLayoutConstraint> constraintEqualToAnchor(NSLayoutAnchor* other, CGFloat constant) const;

    // The view or layout guide the anchor belongs to; null once it is gone.
    Object* item() const { return m_item.get(); }
    uikit::LayoutItem layoutItem() const { return m_layoutItem; }
    NSLayoutAttribute attribute() const { return m_attribute; }

    Ref<NSString> description() const override;

protected:
    WeakRef<Object> m_item;
    uikit::LayoutItem m_layoutItem;
    NSLayoutAttribute m_attribute { NSLayoutAttributeTop };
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

// The eight anchors of one layout item, a view or a layout guide, for the item to answer its
// anchor getters with: each anchor is made on first use and is the same object after. The set
// is a member of its item, which it is handed on every call and holds only weakly, through the
// anchors.
class NSLayoutAnchorSet {
public:
    NSLayoutYAxisAnchor* top(const Object* item, uikit::LayoutItem) const;
    NSLayoutYAxisAnchor* bottom(const Object* item, uikit::LayoutItem) const;
    NSLayoutXAxisAnchor* leading(const Object* item, uikit::LayoutItem) const;
    NSLayoutXAxisAnchor* trailing(const Object* item, uikit::LayoutItem) const;
    NSLayoutXAxisAnchor* centerX(const Object* item, uikit::LayoutItem) const;
    NSLayoutYAxisAnchor* centerY(const Object* item, uikit::LayoutItem) const;
    NSLayoutDimension* width(const Object* item, uikit::LayoutItem) const;
    NSLayoutDimension* height(const Object* item, uikit::LayoutItem) const;

private:
    NSLayoutAnchor* anchor(const Object* item, uikit::LayoutItem, NSLayoutAttribute) const;

    mutable Ref<NSLayoutAnchor> m_anchors[8];
};
