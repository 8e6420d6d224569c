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
