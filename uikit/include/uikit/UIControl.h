#pragma once

// UIControl is a view that sends actions to targets when control events happen. Targets are
// held weakly and actions are selectors, called through the run time with the shape the
// target's method has: no argument, the sender, or the sender and the event (null here).
//
//     void wire(UIButton* button, Object* router)
//     {
//         button->addTarget(router, NIM_SEL("closeApp"), UIControlEventTouchUpInside);
//         button->sendActionsForControlEvents(UIControlEventTouchUpInside); // router's closeApp runs
//     }
//
// sendActionsForControlEvents: sends whether or not the control is enabled, as the platform
// does; a null target sends up the responder chain to the first object that answers.

#include <uikit/UIView.h>

#include <vector>

using UIControlState = NSUInteger;
inline constexpr UIControlState UIControlStateNormal = 0;
inline constexpr UIControlState UIControlStateHighlighted = 1 << 0;
inline constexpr UIControlState UIControlStateDisabled = 1 << 1;
inline constexpr UIControlState UIControlStateSelected = 1 << 2;

using UIControlEvents = NSUInteger;
inline constexpr UIControlEvents UIControlEventTouchDown = 1 << 0;
inline constexpr UIControlEvents UIControlEventTouchDownRepeat = 1 << 1;
inline constexpr UIControlEvents UIControlEventTouchDragInside = 1 << 2;
inline constexpr UIControlEvents UIControlEventTouchDragOutside = 1 << 3;
inline constexpr UIControlEvents UIControlEventTouchDragEnter = 1 << 4;
inline constexpr UIControlEvents UIControlEventTouchDragExit = 1 << 5;
inline constexpr UIControlEvents UIControlEventTouchUpInside = 1 << 6;
inline constexpr UIControlEvents UIControlEventTouchUpOutside = 1 << 7;
inline constexpr UIControlEvents UIControlEventTouchCancel = 1 << 8;
inline constexpr UIControlEvents UIControlEventValueChanged = 1 << 12;
inline constexpr UIControlEvents UIControlEventPrimaryActionTriggered = 1 << 13;
inline constexpr UIControlEvents UIControlEventAllTouchEvents = 0x00000FFF;
inline constexpr UIControlEvents UIControlEventAllEvents = 0xFFFFFFFF;

enum UIControlContentHorizontalAlignment : NSInteger {
    UIControlContentHorizontalAlignmentCenter = 0,
    UIControlContentHorizontalAlignmentLeft = 1,
    UIControlContentHorizontalAlignmentRight = 2,
    UIControlContentHorizontalAlignmentFill = 3,
};

enum UIControlContentVerticalAlignment : NSInteger {
    UIControlContentVerticalAlignmentCenter = 0,
    UIControlContentVerticalAlignmentTop = 1,
    UIControlContentVerticalAlignmentBottom = 2,
    UIControlContentVerticalAlignmentFill = 3,
};

class UIControl : public UIView {
public:
    static Class staticClass();

    UIControl() = default;

    // UIView's init, typed for this class (the message is UIView's).
    Ref<UIControl> init()
    {
        UIView::init();
        return this;
    }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool);
    bool isSelected() const { return m_selected; }
    void setSelected(bool);
    // The state bits: highlighted, disabled, selected.
    UIControlState state() const;
    // The view's traits, with "not enabled" while the control is disabled and "selected" while
    // it is selected, so the screen reader says so.
    UIAccessibilityTraits accessibilityTraits() const;

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return m_horizontalAlignment; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return m_verticalAlignment; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment);

    // Adds the pair for the events; the same target and action again only widens its events.
    void addTarget(Object* target, SEL action, UIControlEvents);
    // Removes the events from pairs of the target (any target when null) and action (any
    // action when null); pairs left with no events go.
    void removeTarget(Object* target, SEL action, UIControlEvents);
    UIControlEvents allControlEvents() const;

    // Sends the action of every pair registered for any of the events, in the order they were
    // added, to targets still alive.
    void sendActionsForControlEvents(UIControlEvents);
    // Calls the action on the target (the responder chain when null), with the sender.
    void sendAction(SEL action, Object* target, Object* event);

protected:
    // The look of the state changed (enabled, highlighted or selected); buttons redraw their
    // image. Not a message: nothing outside the toolkit calls it.
    virtual void controlStateDidChange() { }

private:
    struct Action {
        WeakRef<Object> target;
        bool hasTarget { false };
        SEL action { nullptr };
        UIControlEvents events { 0 };
    };

    std::vector<Action> m_actions;
    bool m_enabled { true };
    bool m_highlighted { false };
    bool m_selected { false };
    UIControlContentHorizontalAlignment m_horizontalAlignment { UIControlContentHorizontalAlignmentCenter };
    UIControlContentVerticalAlignment m_verticalAlignment { UIControlContentVerticalAlignmentCenter };
};
