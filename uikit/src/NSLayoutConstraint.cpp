/*
 * Checks the parts of a layout equation, turns them into the engine's own definition and passes
 * activation and constant changes on to the shared LayoutCoordinator. A constraint is built
 * through constraintWithItem, which refuses what the engine cannot take by reporting a diagnostic
 * and returning null. The definition and the engine's handle live together in m_engineState. The
 * accessors read the definition back, while whether the constraint is active is asked of the
 * engine and not kept here.
 */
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

// The engine knows items by id, so a view and a guide both come down to the id behind their public
// handle. An object of another kind has no such id and gives nullopt, which the caller turns into
// a refusal.
std::optional<layout::ItemId> layoutItemOf(Object* item)
{
    if (UIView* view = objectCast<UIView>(item))
        return uikit::engineItem(view->layoutItem());
    if (UILayoutGuide* guide = objectCast<UILayoutGuide>(item))
        return uikit::engineItem(guide->layoutItem());
    return std::nullopt;
}

// Entries that are not constraints are dropped without a report, and a null array counts as an
// empty one. The pointers are borrowed from the array, so it must stay alive while the list is in
// use.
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
    // The static is built on the first call and the same class is handed out afterwards. Calls by
    // name arrive through these selector strings, so the number of colons has to match the
    // method's parameters: seven for constraintWithItem.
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

NSLayoutConstraint::NSLayoutConstraint()
    : m_engineState(std::make_unique<EngineState>())
{
}

// Defined here and not in the class, because destroying the unique_ptr needs the full EngineState,
// which LayoutCoordinator.h supplies.
NSLayoutConstraint::~NSLayoutConstraint() = default;

Ref<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(Object* first, NSLayoutAttribute firstAttribute, NSLayoutRelation relation,
    Object* second, NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant)
{
    if (relation != NSLayoutRelationEqual) {
        rt::reportDiagnostic("NSLayoutConstraint: only equalities are supported; a constraint with another relation was refused");
        return nullptr;
    }
    std::optional<layout::ItemId> firstItem = layoutItemOf(first);
    std::optional<layout::LayoutAttribute> firstEngine = uikit::engineAttribute(firstAttribute);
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
    // Giving either half of the second side asks for both: a second view with NotAnAttribute is
    // refused. With both left out, as for a width of 44, the definition's second side stays as
    // constructed and the constant carries the size.
    if (second || secondAttribute != NSLayoutAttributeNotAnAttribute) {
        std::optional<layout::ItemId> secondItem = layoutItemOf(second);
        std::optional<layout::LayoutAttribute> secondEngine = uikit::engineAttribute(secondAttribute);
        if (!secondItem || !secondEngine) {
            rt::reportDiagnostic("NSLayoutConstraint: a constraint whose second item is not a view or guide, or whose second attribute is "
                                 "none, was refused");
            return nullptr;
        }
        definition.secondItem = *secondItem;
        definition.secondAttribute = *secondEngine;
    }
    return LayoutCoordinator::makeConstraint(first, second, definition);
}

void NSLayoutConstraint::activateConstraints(NSArray* array)
{
    // The whole list goes to the coordinator in one call, unlike deactivation, which goes one
    // constraint at a time.
    std::vector<NSLayoutConstraint*> list = constraintsIn(array);
    LayoutCoordinator::shared().activate(list);
}

void NSLayoutConstraint::deactivateConstraints(NSArray* array)
{
    for (NSLayoutConstraint* constraint : constraintsIn(array))
        LayoutCoordinator::shared().deactivate(constraint);
}

bool NSLayoutConstraint::isActive() const { return LayoutCoordinator::shared().engine().isActive(m_engineState->constraint); }

void NSLayoutConstraint::setActive(bool active)
{
    if (active) {
        // activate takes a span of pointers, and `this` has no address to point a span at, so a
        // local holds it. The span is good only for the length of the call.
        NSLayoutConstraint* self = this;
        LayoutCoordinator::shared().activate(std::span<NSLayoutConstraint* const>(&self, 1));
    } else {
        LayoutCoordinator::shared().deactivate(this);
    }
}

// Translated back from the engine's attribute, which is the same for Left and Leading, so the
// result cannot tell which of the two the constraint was made with.
NSLayoutAttribute NSLayoutConstraint::firstAttribute() const { return uikit::platformAttribute(m_engineState->definition.firstAttribute); }

NSLayoutAttribute NSLayoutConstraint::secondAttribute() const
{
    const layout::LayoutConstraint& definition = m_engineState->definition;
    return definition.hasSecondItem() ? uikit::platformAttribute(definition.secondAttribute) : NSLayoutAttributeNotAnAttribute;
}

CGFloat NSLayoutConstraint::multiplier() const { return m_engineState->definition.multiplier; }

CGFloat NSLayoutConstraint::constant() const { return m_engineState->definition.constant; }

void NSLayoutConstraint::setConstant(CGFloat constant)
{
    // Setting the same value again stops here and causes no work in the coordinator.
    if (m_engineState->definition.constant == constant)
        return;
    // Stored before the coordinator is told, so that it finds the new value in the definition.
    m_engineState->definition.constant = constant;
    LayoutCoordinator::shared().constantChanged(this);
}

void NSLayoutConstraint::setIdentifier(Ref<NSString> identifier) { m_identifier = std::move(identifier); }

Ref<NSString> NSLayoutConstraint::description() const
{
    std::string body = LayoutCoordinator::shared().engine().describe(m_engineState->definition);
    // The engine writes "<first.attribute == ...>"; the platform puts its own name in front.
    if (body.size() >= 2 && body.front() == '<' && body.back() == '>')
        body = body.substr(1, body.size() - 2);
    // Room for the 20 characters of the opening, a 64-bit address and the space. A body of
    // "<a.width == 44>" loses its own brackets above and comes out as "<NSLayoutConstraint:0x...
    // a.width == 44>", with "   (active)" before the last bracket while it is active.
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "<NSLayoutConstraint:%p ", static_cast<const void*>(this));
    return make<NSString>(std::string(prefix) + body + (isActive() ? "   (active)>" : ">"));
}
