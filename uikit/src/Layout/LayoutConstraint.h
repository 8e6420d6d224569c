#pragma once

// LayoutConstraint describes one required equality between two items' attributes,
//
//     firstItem.firstAttribute == multiplier * secondItem.secondAttribute + constant
//
// or, without a second item, a size fixed to a constant (firstItem.width == constant). It is a
// plain value: the engine copies it when the constraint is activated. LayoutAnchor gives the
// platform's spelling of the same thing:
//
//     LayoutAnchor(card, LayoutAttribute::Bottom).equalTo(LayoutAnchor(router, LayoutAttribute::Top), -32)
//     LayoutAnchor(router, LayoutAttribute::Width).equalToConstant(300)
//
// Pitfalls: positions may only be tied to positions on the same axis, and only sizes may equal a
// constant; the engine refuses anything else when it is activated, with one log line.

#include "LayoutTypes.h"

namespace layout {

struct LayoutConstraint {
    ItemId firstItem;
    LayoutAttribute firstAttribute { LayoutAttribute::Width };
    ItemId secondItem; // Not valid for a size that equals a constant.
    LayoutAttribute secondAttribute { LayoutAttribute::Width };
    double multiplier { 1 };
    double constant { 0 };

    bool hasSecondItem() const { return secondItem.isValid(); }
};

struct LayoutAnchor {
    LayoutAnchor(ItemId anchoredItem, LayoutAttribute anchoredAttribute)
        : item(anchoredItem)
        , attribute(anchoredAttribute)
    {
    }

    LayoutConstraint equalTo(LayoutAnchor other, double constant = 0) const;
    LayoutConstraint equalTo(LayoutAnchor other, double multiplier, double constant) const;
    LayoutConstraint equalToConstant(double constant) const;

    ItemId item;
    LayoutAttribute attribute;
};

}
