/*
 * Gives attributes their log names, sorts them into sizes, horizontal positions and vertical
 * positions, and turns anchors into constraint values. No attribute passes more than one of the
 * three predicates, which the engine's same-axis check relies on. The anchor methods only fill in
 * a plain struct: nothing is checked until the engine activates it.
 */
#include "LayoutConstraint.h"

namespace layout {

const char* attributeName(LayoutAttribute attribute)
{
    switch (attribute) {
    case LayoutAttribute::Top:
        return "top";
    case LayoutAttribute::Bottom:
        return "bottom";
    case LayoutAttribute::Leading:
        return "leading";
    case LayoutAttribute::Trailing:
        return "trailing";
    case LayoutAttribute::CenterX:
        return "centerX";
    case LayoutAttribute::CenterY:
        return "centerY";
    case LayoutAttribute::Width:
        return "width";
    case LayoutAttribute::Height:
        return "height";
    }
    // Reached only by a value that no case names, so a log line still gets a printable string.
    return "?";
}

bool isDimension(LayoutAttribute attribute) { return attribute == LayoutAttribute::Width || attribute == LayoutAttribute::Height; }

bool isHorizontalPosition(LayoutAttribute attribute)
{
    return attribute == LayoutAttribute::Leading || attribute == LayoutAttribute::Trailing || attribute == LayoutAttribute::CenterX;
}

bool isVerticalPosition(LayoutAttribute attribute)
{
    return attribute == LayoutAttribute::Top || attribute == LayoutAttribute::Bottom || attribute == LayoutAttribute::CenterY;
}

LayoutConstraint LayoutAnchor::equalTo(LayoutAnchor other, double constant) const { return equalTo(other, 1, constant); }

LayoutConstraint LayoutAnchor::equalTo(LayoutAnchor other, double multiplier, double constant) const
{
    return { item, attribute, other.item, other.attribute, multiplier, constant };
}

// The default ItemId stands for no second item, so the repeated attribute only fills its field.
LayoutConstraint LayoutAnchor::equalToConstant(double constant) const { return { item, attribute, ItemId {}, attribute, 1, constant }; }

}
