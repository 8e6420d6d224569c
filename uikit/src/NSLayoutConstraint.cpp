#include "LayoutCoordinator.h"

#include <foundation/NSArray.h>
#include <foundation/NSString.h>
#include <runtime/ClassBuilder.h>
#include <runtime/Diagnostics.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UILayoutGuide.h>
#include <uikit/UIView.h>

#include <cstdio>

using uikit::LayoutCoordinator;

namespace {

std::optional<layout::LayoutAttribute> engineAttribute(NSLayoutAttribute attribute)
{
    switch (attribute) {
    case NSLayoutAttributeLeft:
    case NSLayoutAttributeLeading:
        return layout::LayoutAttribute::Leading;
    case NSLayoutAttributeRight:
    case NSLayoutAttributeTrailing:
        return layout::LayoutAttribute::Trailing;
    case NSLayoutAttributeTop:
        return layout::LayoutAttribute::Top;
    case NSLayoutAttributeBottom:
        return layout::LayoutAttribute::Bottom;
    case NSLayoutAttributeWidth:
        return layout::LayoutAttribute::Width;
    case NSLayoutAttributeHeight:
        return layout::LayoutAttribute::Height;
    case NSLayoutAttributeCenterX:
        return layout::LayoutAttribute::CenterX;
    case NSLayoutAttributeCenterY:
        return layout::LayoutAttribute::CenterY;
    default:
        return std::nullopt;
    }
}

NSLayoutAttribute platformAttribute(layout::LayoutAttribute attribute)
{
    switch (attribute) {
    case layout::LayoutAttribute::Top:
        return NSLayoutAttributeTop;
    case layout::LayoutAttribute::Bottom:
        return NSLayoutAttributeBottom;
    case layout::LayoutAttribute::Leading:
        return NSLayoutAttributeLeading;
    case layout::LayoutAttribute::Trailing:
        return NSLayoutAttributeTrailing;
    case layout::LayoutAttribute::CenterX:
        return NSLayoutAttributeCenterX;
    case layout::LayoutAttribute::CenterY:
        return NSLayoutAttributeCenterY;
    case layout::LayoutAttribute::Width:
        return NSLayoutAttributeWidth;
    case layout::LayoutAttribute::Height:
        return NSLayoutAttributeHeight;
    }
    return NSLayoutAttributeNotAnAttribute;
}

std::optional<layout::ItemId> layoutItemOf(Object* item)
{
    if (UIView* view = objectCast<UIView>(item))
        return view->layoutItem();
    if (UILayoutGuide* guide = objectCast<UILayoutGuide>(item))
        return guide->layoutItem();
    return std::nullopt;
}

std::vector<NSLayoutConstraint*> constraintsIn(NSArray* array)
{
    std::vector<NSLayoutConstraint*> list;
    if (!array)
        return list;
    for (const Ref<Object>& object : *array) {
        if (NSLayoutConstraint* constraint = objectCast<NSLayoutConstraint>(object.get()))
            list.push_back(constraint);
    }
    return list;
}

}

Class NSLayoutConstraint::staticClass()
{
    static Class cls = rt::ClassBuilder<NSLayoutConstraint>("NSLayoutConstraint", NSObject::staticClass())
                           .classMethod<&NSLayoutConstraint::constraintWithItem>(
                               "constraintWithItem:attribute:relatedBy:toItem:attribute:multiplier:constant:")
                           .classMethod<&NSLayoutConstraint::activateConstraints>("activateConstraints:")
                           .classMethod<&NSLayoutConstraint::deactivateConstraints>("deactivateConstraints:")
                           .method<&NSLayoutConstraint::isActive>("isActive")
                           .method<&NSLayoutConstraint::setActive>("setActive:")
                           .method<&NSLayoutConstraint::firstItem>("firstItem")
                           .method<&NSLayoutConstraint::secondItem>("secondItem")
                           .method<&NSLayoutConstraint::firstAttribute>("firstAttribute")
                           .method<&NSLayoutConstraint::secondAttribute>("secondAttribute")
                           .method<&NSLayoutConstraint::relation>("relation")
                           .method<&NSLayoutConstraint::multiplier>("multiplier")
                           .method<&NSLayoutConstraint::constant>("constant")
                           .method<&NSLayoutConstraint::setConstant>("setConstant:")
                           .method<&NSLayoutConstraint::priority>("priority")
                           .method<&NSLayoutConstraint::setPriority>("setPriority:")
                           .method<&NSLayoutConstraint::identifier>("identifier")
                           .method<&NSLayoutConstraint::setIdentifier>("setIdentifier:")
                           .method<&NSLayoutConstraint::description>("description")
                           .build();
    return cls;
}

NSLayoutConstraint::~NSLayoutConstraint() = default;

Ref<NSLayoutConstraint> NSLayoutConstraint::constraintWithDefinition(
    Object* first, Object* second, const layout::LayoutConstraint& definition)
{
    Ref<NSLayoutConstraint> constraint = make<NSLayoutConstraint>();
    constraint->m_firstItem = first;
    constraint->m_secondItem = second;
    constraint->m_definition = definition;
    return constraint;
}

Ref<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(Object* first, NSLayoutAttribute firstAttribute, NSLayoutRelation relation,
    Object* second, NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant)
{
    if (relation != NSLayoutRelationEqual) {
        rt::reportDiagnostic("NSLayoutConstraint: only equalities are supported; a constraint with another relation was refused");
        return nullptr;
    }
    std::optional<layout::ItemId> firstItem = layoutItemOf(first);
    std::optional<layout::LayoutAttribute> firstEngine = engineAttribute(firstAttribute);
    if (!firstItem || !firstEngine) {
        rt::reportDiagnostic(
            "NSLayoutConstraint: a constraint whose first item is not a view or guide, or whose first attribute is none, was refused");
        return nullptr;
    }
    layout::LayoutConstraint definition;
    definition.firstItem = *firstItem;
    definition.firstAttribute = *firstEngine;
    definition.multiplier = multiplier;
    definition.constant = constant;
    if (second || secondAttribute != NSLayoutAttributeNotAnAttribute) {
        std::optional<layout::ItemId> secondItem = layoutItemOf(second);
        std::optional<layout::LayoutAttribute> secondEngine = engineAttribute(secondAttribute);
        if (!secondItem || !secondEngine) {
            rt::reportDiagnostic("NSLayoutConstraint: a constraint whose second item is not a view or guide, or whose second attribute is "
                                 "none, was refused");
            return nullptr;
        }
        definition.secondItem = *secondItem;
        definition.secondAttribute = *secondEngine;
    }
    return constraintWithDefinition(first, second, definition);
}

void NSLayoutConstraint::activateConstraints(NSArray* array)
{
    std::vector<NSLayoutConstraint*> list = constraintsIn(array);
    LayoutCoordinator::shared().activate(list);
}

void NSLayoutConstraint::deactivateConstraints(NSArray* array)
{
    for (NSLayoutConstraint* constraint : constraintsIn(array))
        LayoutCoordinator::shared().deactivate(constraint);
}

bool NSLayoutConstraint::isActive() const { return LayoutCoordinator::shared().engine().isActive(m_engineConstraint); }

void NSLayoutConstraint::setActive(bool active)
{
    if (active) {
        NSLayoutConstraint* self = this;
        LayoutCoordinator::shared().activate(std::span<NSLayoutConstraint* const>(&self, 1));
    } else {
        LayoutCoordinator::shared().deactivate(this);
    }
}

NSLayoutAttribute NSLayoutConstraint::firstAttribute() const { return platformAttribute(m_definition.firstAttribute); }

NSLayoutAttribute NSLayoutConstraint::secondAttribute() const
{
    return m_definition.hasSecondItem() ? platformAttribute(m_definition.secondAttribute) : NSLayoutAttributeNotAnAttribute;
}

void NSLayoutConstraint::setConstant(CGFloat constant)
{
    if (m_definition.constant == constant)
        return;
    m_definition.constant = constant;
    LayoutCoordinator::shared().constantChanged(this);
}

void NSLayoutConstraint::setIdentifier(NSString* identifier) { m_identifier = identifier; }

Ref<NSString> NSLayoutConstraint::description() const
{
    std::string body = LayoutCoordinator::shared().engine().describe(m_definition);
    // The engine writes "<first.attribute == ...>"; the platform puts its own name in front.
    if (body.size() >= 2 && body.front() == '<' && body.back() == '>')
        body = body.substr(1, body.size() - 2);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "<NSLayoutConstraint:%p ", static_cast<const void*>(this));
    return make<NSString>(std::string(prefix) + body + (isActive() ? "   (active)>" : ">"));
}
