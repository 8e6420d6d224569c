#include <foundation/NSString.h>
#include <runtime/ClassBuilder.h>
#include <runtime/Diagnostics.h>
#include <uikit/NSLayoutAnchor.h>
#include <uikit/NSLayoutConstraint.h>

#include <cstdio>

namespace {

enum class Axis { Horizontal, Vertical, Dimension };

Axis axisOf(layout::LayoutAttribute attribute)
{
    if (layout::isDimension(attribute))
        return Axis::Dimension;
    return layout::isHorizontalPosition(attribute) ? Axis::Horizontal : Axis::Vertical;
}

using EqualToAnchor = Ref<NSLayoutConstraint> (NSLayoutAnchor::*)(NSLayoutAnchor*) const;
using EqualToAnchorConstant = Ref<NSLayoutConstraint> (NSLayoutAnchor::*)(NSLayoutAnchor*, CGFloat) const;

}

Class NSLayoutAnchor::staticClass()
{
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
    static Class cls = rt::ClassBuilder<NSLayoutXAxisAnchor>("NSLayoutXAxisAnchor", NSLayoutAnchor::staticClass()).build();
    return cls;
}

Class NSLayoutYAxisAnchor::staticClass()
{
    static Class cls = rt::ClassBuilder<NSLayoutYAxisAnchor>("NSLayoutYAxisAnchor", NSLayoutAnchor::staticClass()).build();
    return cls;
}

Class NSLayoutDimension::staticClass()
{
    static Class cls = rt::ClassBuilder<NSLayoutDimension>("NSLayoutDimension", NSLayoutAnchor::staticClass())
                           .method<&NSLayoutDimension::constraintEqualToConstant>("constraintEqualToConstant:")
                           .build();
    return cls;
}

NSLayoutAnchor::NSLayoutAnchor(Object* item, layout::ItemId layoutItem, layout::LayoutAttribute attribute)
    : m_item(item)
    , m_layoutItem(layoutItem)
    , m_attribute(attribute)
{
}

Ref<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToAnchor(NSLayoutAnchor* other) const { return constraintEqualToAnchor(other, 0); }

Ref<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToAnchor(NSLayoutAnchor* other, CGFloat constant) const
{
    if (!other) {
        rt::reportDiagnostic("NSLayoutAnchor: a constraint to a null anchor was refused");
        return nullptr;
    }
    if (axisOf(m_attribute) != axisOf(other->m_attribute)) {
        rt::reportDiagnostic(std::string("NSLayoutAnchor: a constraint between ") + layout::attributeName(m_attribute) + " and "
            + layout::attributeName(other->m_attribute) + " anchors was refused: they do not lie on the same axis");
        return nullptr;
    }
    layout::LayoutConstraint definition
        = layout::LayoutAnchor(m_layoutItem, m_attribute).equalTo({ other->m_layoutItem, other->m_attribute }, constant);
    return NSLayoutConstraint::constraintWithDefinition(m_item.get(), other->m_item.get(), definition);
}

Ref<NSLayoutConstraint> NSLayoutDimension::constraintEqualToConstant(CGFloat constant) const
{
    return NSLayoutConstraint::constraintWithDefinition(
        m_item.get(), nullptr, layout::LayoutAnchor(m_layoutItem, m_attribute).equalToConstant(constant));
}

Ref<NSString> NSLayoutAnchor::description() const
{
    char text[160];
    Object* item = m_item.get();
    std::snprintf(text, sizeof text, "<%s:%p \"%s:%p.%s\">", isa()->name().c_str(), static_cast<const void*>(this),
        item ? item->isa()->name().c_str() : "(null)", static_cast<const void*>(item), layout::attributeName(m_attribute));
    return make<NSString>(text);
}

NSLayoutAnchor* NSLayoutAnchorSet::anchor(const Object* owner, layout::ItemId layoutItem, layout::LayoutAttribute attribute) const
{
    Ref<NSLayoutAnchor>& slot = m_anchors[static_cast<int>(attribute)];
    if (!slot) {
        // The anchor refers to its item weakly and never changes it through this reference.
        auto* item = const_cast<Object*>(owner);
        if (layout::isDimension(attribute))
            slot = Ref<NSLayoutAnchor>(make<NSLayoutDimension>(item, layoutItem, attribute));
        else if (layout::isHorizontalPosition(attribute))
            slot = Ref<NSLayoutAnchor>(make<NSLayoutXAxisAnchor>(item, layoutItem, attribute));
        else
            slot = Ref<NSLayoutAnchor>(make<NSLayoutYAxisAnchor>(item, layoutItem, attribute));
    }
    return slot.get();
}

NSLayoutYAxisAnchor* NSLayoutAnchorSet::top(const Object* item, layout::ItemId layoutItem) const
{
    return static_cast<NSLayoutYAxisAnchor*>(anchor(item, layoutItem, layout::LayoutAttribute::Top));
}

NSLayoutYAxisAnchor* NSLayoutAnchorSet::bottom(const Object* item, layout::ItemId layoutItem) const
{
    return static_cast<NSLayoutYAxisAnchor*>(anchor(item, layoutItem, layout::LayoutAttribute::Bottom));
}

NSLayoutXAxisAnchor* NSLayoutAnchorSet::leading(const Object* item, layout::ItemId layoutItem) const
{
    return static_cast<NSLayoutXAxisAnchor*>(anchor(item, layoutItem, layout::LayoutAttribute::Leading));
}

NSLayoutXAxisAnchor* NSLayoutAnchorSet::trailing(const Object* item, layout::ItemId layoutItem) const
{
    return static_cast<NSLayoutXAxisAnchor*>(anchor(item, layoutItem, layout::LayoutAttribute::Trailing));
}

NSLayoutXAxisAnchor* NSLayoutAnchorSet::centerX(const Object* item, layout::ItemId layoutItem) const
{
    return static_cast<NSLayoutXAxisAnchor*>(anchor(item, layoutItem, layout::LayoutAttribute::CenterX));
}

NSLayoutYAxisAnchor* NSLayoutAnchorSet::centerY(const Object* item, layout::ItemId layoutItem) const
{
    return static_cast<NSLayoutYAxisAnchor*>(anchor(item, layoutItem, layout::LayoutAttribute::CenterY));
}

NSLayoutDimension* NSLayoutAnchorSet::width(const Object* item, layout::ItemId layoutItem) const
{
    return static_cast<NSLayoutDimension*>(anchor(item, layoutItem, layout::LayoutAttribute::Width));
}

NSLayoutDimension* NSLayoutAnchorSet::height(const Object* item, layout::ItemId layoutItem) const
{
    return static_cast<NSLayoutDimension*>(anchor(item, layoutItem, layout::LayoutAttribute::Height));
}
