/*
 * Turns pairs of anchors into constraint objects. NSLayoutAnchorSet makes an owner's anchors on
 * first use and hands out the same ones afterwards. An anchor joins an item to one attribute; its
 * methods check that the two sides fit, write the equation in the engine's terms and leave the
 * object to LayoutCoordinator::makeConstraint. What comes back is not active yet. The staticClass
 * functions register the types and selectors with the run time.
 */
#include "LayoutCoordinator.h"

#include <foundation/NSString.h>
#include <runtime/ClassBuilder.h>
#include <runtime/Diagnostics.h>
#include <uikit/NSLayoutAnchor.h>
#include <uikit/NSLayoutConstraint.h>

#include <cstdio>

namespace {

// Two anchors can be joined only when this value is the same for both. Widths and heights share
// Dimension, so a width may be tied to a height.
enum class Axis { Horizontal, Vertical, Dimension };

// Anchors are only ever made for the eight attributes the engine knows, so the conversion
// always finds one; Top stands in, as for a default anchor, should it not.
layout::LayoutAttribute engineAttributeOf(NSLayoutAttribute attribute)
{
    return uikit::engineAttribute(attribute).value_or(layout::LayoutAttribute::Top);
}

layout::LayoutAnchor engineAnchor(uikit::LayoutItem item, NSLayoutAttribute attribute)
{
    return layout::LayoutAnchor(uikit::engineItem(item), engineAttributeOf(attribute));
}

// Vertical is what remains after the two tests: Width gives Dimension, CenterX gives Horizontal,
// and Top falls through to Vertical.
Axis axisOf(NSLayoutAttribute platform)
{
    layout::LayoutAttribute attribute = engineAttributeOf(platform);
    if (layout::isDimension(attribute))
        return Axis::Dimension;
    return layout::isHorizontalPosition(attribute) ? Axis::Horizontal : Axis::Vertical;
}

using EqualToAnchor = Ref<NSLayoutConstraint> (NSLayoutAnchor::*)(NSLayoutAnchor*) const;
using EqualToAnchorConstant = Ref<NSLayoutConstraint> (NSLayoutAnchor::*)(NSLayoutAnchor*, CGFloat) const;

}

Class NSLayoutAnchor::staticClass()
{
    // The casts pick one of the two overloads, as the bare name would be ambiguous. The static is
    // built on the first call, and the superclass is an argument, so it is registered first.
    static Class cls
        = rt::ClassBuilder<NSLayoutAnchor>("NSLayoutAnchor", NSObject::staticClass())
              .method<static_cast<EqualToAnchor>(&NSLayoutAnchor::constraintEqualToAnchor)>("constraintEqualToAnchor:")
              .method<static_cast<EqualToAnchorConstant>(&NSLayoutAnchor::constraintEqualToAnchor)>("constraintEqualToAnchor:constant:")
              .method<&NSLayoutAnchor::description>("description")
              .build();
    return cls;
}

Class NSLayoutXAxisAnchor::staticClass()
{
    // Adds no methods: the class serves to tell the axes apart by type, while the check at run
    // time goes by attribute in the base class.
    static Class cls = rt::ClassBuilder<NSLayoutXAxisAnchor>("NSLayoutXAxisAnchor", NSLayoutAnchor::staticClass()).build();
    return cls;
}

Class NSLayoutYAxisAnchor::staticClass()
{
    static Class cls = rt::ClassBuilder<NSLayoutYAxisAnchor>("NSLayoutYAxisAnchor", NSLayoutAnchor::staticClass()).build();
    return cls;
}

// Only sizes can be set to a plain number, so this selector is registered here and not on the base
// class.
Class NSLayoutDimension::staticClass()
{
    static Class cls = rt::ClassBuilder<NSLayoutDimension>("NSLayoutDimension", NSLayoutAnchor::staticClass())
                           .method<&NSLayoutDimension::constraintEqualToConstant>("constraintEqualToConstant:")
                           .build();
    return cls;
}

NSLayoutAnchor::NSLayoutAnchor(Object* item, uikit::LayoutItem layoutItem, NSLayoutAttribute attribute)
    : m_item(item)
    , m_layoutItem(layoutItem)
    , m_attribute(attribute)
{
}

Ref<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToAnchor(NSLayoutAnchor* other) const { return constraintEqualToAnchor(other, 0); }

// Null is a normal result: both refusals report a diagnostic and return it, so callers have to
// expect it.
Ref<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToAnchor(NSLayoutAnchor* other, CGFloat constant) const
{
    if (!other) {
        rt::reportDiagnostic("NSLayoutAnchor: a constraint to a null anchor was refused");
        return nullptr;
    }
    // Leading with CenterX passes, as both are horizontal; Leading with Top or with Width is
    // refused.
    if (axisOf(m_attribute) != axisOf(other->m_attribute)) {
        rt::reportDiagnostic(std::string("NSLayoutAnchor: a constraint between ") + layout::attributeName(engineAttributeOf(m_attribute))
            + " and " + layout::attributeName(engineAttributeOf(other->m_attribute))
            + " anchors was refused: they do not lie on the same axis");
        return nullptr;
    }
    // This anchor becomes the first side of the equation and the other one the second, so swapping
    // the two is not neutral once the constant is not zero.
    layout::LayoutConstraint definition
        = engineAnchor(m_layoutItem, m_attribute).equalTo(engineAnchor(other->m_layoutItem, other->m_attribute), constant);
    return uikit::LayoutCoordinator::makeConstraint(m_item.get(), other->m_item.get(), definition);
}

// Needs no axis check, as there is no other anchor to disagree with. The null second object marks
// that.
Ref<NSLayoutConstraint> NSLayoutDimension::constraintEqualToConstant(CGFloat constant) const
{
    return uikit::LayoutCoordinator::makeConstraint(
        m_item.get(), nullptr, engineAnchor(m_layoutItem, m_attribute).equalToConstant(constant));
}

Ref<NSString> NSLayoutAnchor::description() const
{
    char text[160];
    Object* item = m_item.get();
    std::snprintf(text, sizeof text, "<%s:%p \"%s:%p.%s\">", isa()->name().c_str(), static_cast<const void*>(this),
        item ? item->isa()->name().c_str() : "(null)", static_cast<const void*>(item),
        layout::attributeName(engineAttributeOf(m_attribute)));
    return make<NSString>(text);
}

NSLayoutAnchor* NSLayoutAnchorSet::anchor(const Object* owner, uikit::LayoutItem layoutItem, NSLayoutAttribute attribute) const
{
    // Indexed by the engine's attribute, so Left and Leading share one slot and so one anchor.
    Ref<NSLayoutAnchor>& slot = m_anchors[static_cast<int>(engineAttributeOf(attribute))];
    // The item and handle are used only when the slot is empty. Later calls return the first
    // anchor whatever they pass, so a set must serve a single owner whose handle does not change.
    if (!slot) {
        // The anchor refers to its item weakly and never changes it through this reference.
        auto* item = const_cast<Object*>(owner);
        // The class chosen here must agree with the casts in the accessors below, which do not
        // check it.
        if (layout::isDimension(engineAttributeOf(attribute)))
            slot = Ref<NSLayoutAnchor>(make<NSLayoutDimension>(item, layoutItem, attribute));
        else if (layout::isHorizontalPosition(engineAttributeOf(attribute)))
            slot = Ref<NSLayoutAnchor>(make<NSLayoutXAxisAnchor>(item, layoutItem, attribute));
        else
            slot = Ref<NSLayoutAnchor>(make<NSLayoutYAxisAnchor>(item, layoutItem, attribute));
    }
    // The set keeps ownership; the caller gets a borrowed pointer.
    return slot.get();
}

// The cast holds because Top is neither a size nor a horizontal position, so anchor() makes a
// y-axis anchor for it. Bottom and CenterY take the same branch.
NSLayoutYAxisAnchor* NSLayoutAnchorSet::top(const Object* item, uikit::LayoutItem layoutItem) const
{
    return static_cast<NSLayoutYAxisAnchor*>(anchor(item, layoutItem, NSLayoutAttributeTop));
}

NSLayoutYAxisAnchor* NSLayoutAnchorSet::bottom(const Object* item, uikit::LayoutItem layoutItem) const
{
    return static_cast<NSLayoutYAxisAnchor*>(anchor(item, layoutItem, NSLayoutAttributeBottom));
}

// Leading, Trailing and CenterX all take the horizontal branch of anchor(), which is what makes
// their casts valid.
NSLayoutXAxisAnchor* NSLayoutAnchorSet::leading(const Object* item, uikit::LayoutItem layoutItem) const
{
    return static_cast<NSLayoutXAxisAnchor*>(anchor(item, layoutItem, NSLayoutAttributeLeading));
}

NSLayoutXAxisAnchor* NSLayoutAnchorSet::trailing(const Object* item, uikit::LayoutItem layoutItem) const
{
    return static_cast<NSLayoutXAxisAnchor*>(anchor(item, layoutItem, NSLayoutAttributeTrailing));
}

NSLayoutXAxisAnchor* NSLayoutAnchorSet::centerX(const Object* item, uikit::LayoutItem layoutItem) const
{
    return static_cast<NSLayoutXAxisAnchor*>(anchor(item, layoutItem, NSLayoutAttributeCenterX));
}

NSLayoutYAxisAnchor* NSLayoutAnchorSet::centerY(const Object* item, uikit::LayoutItem layoutItem) const
{
    return static_cast<NSLayoutYAxisAnchor*>(anchor(item, layoutItem, NSLayoutAttributeCenterY));
}

// Width and Height are caught by the first test in anchor(). The dimension type returned here is
// what gives callers constraintEqualToConstant.
NSLayoutDimension* NSLayoutAnchorSet::width(const Object* item, uikit::LayoutItem layoutItem) const
{
    return static_cast<NSLayoutDimension*>(anchor(item, layoutItem, NSLayoutAttributeWidth));
}

NSLayoutDimension* NSLayoutAnchorSet::height(const Object* item, uikit::LayoutItem layoutItem) const
{
    return static_cast<NSLayoutDimension*>(anchor(item, layoutItem, NSLayoutAttributeHeight));
}
