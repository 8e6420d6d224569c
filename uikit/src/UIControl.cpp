/*
 * Keeps a control's enabled, highlighted and selected flags and delivers its events to registered
 * target-action pairs. The flags are combined on demand into a state mask and into accessibility
 * traits, and a real change to one of them ends in controlStateDidChange. An event mask enters at
 * sendActionsForControlEvents, which picks the matching pairs from m_actions and messages the
 * control itself once per pair; sendAction then settles the receiver and how many arguments it
 * gets. Targets are held weakly, so a pair can outlive its target.
 */
#include <runtime/ClassBuilder.h>
#include <runtime/Diagnostics.h>
#include <uikit/UIControl.h>

#include <algorithm>
#include <cstring>

namespace {

// How many arguments a selector's name asks for: one per colon.
int argumentCount(SEL selector)
{
    const char* name = sel_getName(selector);
    // For example, "save" gives 0, "save:" gives 1 and "save:event:" gives 2.
    return static_cast<int>(std::count(name, name + std::strlen(name), ':'));
}

}

Class UIControl::staticClass()
{
    // Built once, on the first call, with UIView's class as the parent. The colons in each
    // selector must agree with the parameters of the method bound to it.
    static Class cls = rt::ClassBuilder<UIControl>("UIControl", UIView::staticClass())
                           .method<&UIControl::isEnabled>("isEnabled")
                           .method<&UIControl::setEnabled>("setEnabled:")
                           .method<&UIControl::isHighlighted>("isHighlighted")
                           .method<&UIControl::setHighlighted>("setHighlighted:")
                           .method<&UIControl::isSelected>("isSelected")
                           .method<&UIControl::setSelected>("setSelected:")
                           .method<&UIControl::state>("state")
                           .method<&UIControl::accessibilityTraits>("accessibilityTraits")
                           .method<&UIControl::contentHorizontalAlignment>("contentHorizontalAlignment")
                           .method<&UIControl::setContentHorizontalAlignment>("setContentHorizontalAlignment:")
                           .method<&UIControl::contentVerticalAlignment>("contentVerticalAlignment")
                           .method<&UIControl::setContentVerticalAlignment>("setContentVerticalAlignment:")
                           .method<&UIControl::addTarget>("addTarget:action:forControlEvents:")
                           .method<&UIControl::removeTarget>("removeTarget:action:forControlEvents:")
                           .method<&UIControl::allControlEvents>("allControlEvents")
                           .method<&UIControl::sendActionsForControlEvents>("sendActionsForControlEvents:")
                           .method<&UIControl::sendAction>("sendAction:to:forEvent:")
                           .build();
    return cls;
}

UIAccessibilityTraits UIControl::accessibilityTraits() const
{
    UIAccessibilityTraits traits = UIView::accessibilityTraits();
    // The flags are added to the view's own traits, so traits set on the control are kept.
    if (!m_enabled)
        traits |= UIAccessibilityTraitNotEnabled;
    if (m_selected)
        traits |= UIAccessibilityTraitSelected;
    return traits;
}

void UIControl::setEnabled(bool enabled)
{
    // Setting the same value again does nothing, so controlStateDidChange runs only for a real
    // change. The field is written before that call, so code run from it already reads the new
    // state().
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    controlStateDidChange();
}

void UIControl::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    controlStateDidChange();
}

void UIControl::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    controlStateDidChange();
}

UIControlState UIControl::state() const
{
    // The bits add up: a selected control that is also disabled reports Selected and Disabled
    // together. Normal is the result only when none of the three conditions holds.
    UIControlState state = UIControlStateNormal;
    if (m_highlighted)
        state |= UIControlStateHighlighted;
    if (!m_enabled)
        state |= UIControlStateDisabled;
    if (m_selected)
        state |= UIControlStateSelected;
    return state;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment)
{
    m_horizontalAlignment = alignment;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment)
{
    m_verticalAlignment = alignment;
    setNeedsLayout();
}

void UIControl::addTarget(Object* target, SEL action, UIControlEvents events)
{
    // Together with the clean-up in removeTarget, this keeps a rule for m_actions: an entry has an
    // action and at least one event bit.
    if (!action || !events)
        return;
    for (Action& existing : m_actions) {
        // hasTarget is compared as well as the pointer, because a weak reference whose target has
        // gone reads as null and would otherwise match a pair made without a target. A match only
        // widens the event mask, so one pair is never listed twice.
        if (existing.action == action && existing.hasTarget == (target != nullptr) && existing.target.get() == target) {
            existing.events |= events;
            return;
        }
    }
    m_actions.push_back({ WeakRef<Object>(target), target != nullptr, action, events });
}

void UIControl::removeTarget(Object* target, SEL action, UIControlEvents events)
{
    for (Action& existing : m_actions) {
        // A null target or a null action matches everything, so null for both takes the given
        // events away from all pairs.
        bool targetMatches = !target || existing.target.get() == target;
        bool actionMatches = !action || existing.action == action;
        if (targetMatches && actionMatches)
            existing.events &= ~events;
    }
    // A pair goes only when its last event is removed: with bits 1 and 2 registered, removing 1
    // leaves the pair listening for 2. Erasing waits until the loop over the same vector has
    // ended.
    std::erase_if(m_actions, [](const Action& a) { return a.events == 0; });
}

UIControlEvents UIControl::allControlEvents() const
{
    UIControlEvents events = 0;
    for (const Action& action : m_actions)
        events |= action.events;
    return events;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events)
{
    // Actions may add or remove targets; the pairs of the moment are the ones sent to.
    Ref<UIControl> keep = this;
    std::vector<Action> actions = m_actions;
    for (const Action& action : actions) {
        // Any shared bit is enough, and a pair is sent to once even when several of its events are
        // in the mask.
        if (!(action.events & events))
            continue;
        // The strong reference keeps the target alive while its action runs.
        Ref<Object> target = action.target.strong();
        // A target that has gone is skipped; only a pair made without a target uses the chain.
        if (action.hasTarget && !target)
            continue;
        // Sent as a message and not called directly, so a subclass that overrides
        // sendAction:to:forEvent: sees each action. No event object is available here, so null is
        // passed.
        msgSend<void>(this, NIM_SEL("sendAction:to:forEvent:"), action.action, target.get(), static_cast<Object*>(nullptr));
    }
}

void UIControl::sendAction(SEL action, Object* target, Object* event)
{
    if (!action)
        return;
    Ref<Object> receiver = target;
    // The search starts at the control itself, and nextResponder is sent as a message so that
    // overrides take part in it.
    if (!receiver) {
        // Up the responder chain, to the first object that answers the action.
        for (Ref<UIResponder> responder = this; responder; responder = msgSend<Ref<UIResponder>>(responder, NIM_SEL("nextResponder"))) {
            if (responder->respondsToSelector(action)) {
                receiver = Ref<Object>(responder.get());
                break;
            }
        }
        // When nothing in the chain answers, the action is dropped without a diagnostic.
        if (!receiver)
            return;
    }
    // The selector's colons choose the form of the call: none passes nothing, one passes the
    // control, two pass the control and the event. An action with three or more is reported and
    // not sent.
    switch (argumentCount(action)) {
    case 0:
        msgSend<void>(receiver, action);
        break;
    case 1:
        msgSend<void>(receiver, action, static_cast<Object*>(this));
        break;
    case 2:
        msgSend<void>(receiver, action, static_cast<Object*>(this), event);
        break;
    default:
        rt::reportDiagnostic(
            std::string("UIControl: the action ") + sel_getName(action) + " takes more arguments than an action can be given");
        break;
    }
}
