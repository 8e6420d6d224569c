// Tracking the finger: each event selects the cell under it and unselects the others, reports
// the record under it to the host, highlights the button under it, and at the end of the
// gesture launches the application or fires the button. Nothing is remembered between events
// but the cells' selection and the buttons' highlight.

#include <foundation/NSMutableArray.h>
#include <uikit/UIAccessibility.h>
#include <uikit/UIApplication.h>

#include <UI/Router/RouterView.h>

#include <SpringBoard.h>

void RouterView::handleGestureWithPosition(CGPoint position, unsigned long long phase, bool interactionEnabled)
{
    // A copy of our own: the callback may lead the host to repopulate the router, and the cells
    // being judged must stay alive until this event is done with them.
    Ref<NSMutableArray> candidates = NSMutableArray::array();
    if (m_reusableRouterCells) {
        candidates->addObjectsFromArray(m_reusableRouterCells.get());
        if (m_staticRouterStackCell)
            candidates->addObject(m_staticRouterStackCell);
    }

    CGPoint point = convertPointFromView(position, nullptr);
    bool ended = phase == gesturePhaseEnded;

    // Where cells overlap (the stack cell over the first cell of a full router), the first
    // candidate under the finger, in list order, is the one hit; every other is unselected,
    // so one finger selects one cell and the host hears of one record per event.
    RouterReusableCellView* hit = nullptr;
    for (const Ref<Object>& candidate : candidates->objects()) {
        auto* cell = objectCast<RouterReusableCellView>(candidate.get());
        if (!cell)
            continue;
        if (!hit && CGRectContainsPoint(cell->frame(), point)) {
            hit = cell;
            continue;
        }
        cell->setUnselected();
    }
    if (!hit) {
        callLayoutUpdateBlock(nullptr);
    } else if (ended) {
        // The finger is lifted: the cell's application comes to the front and the card goes.
        Ref<NimbrelApplicationLayoutStruct> record = hit->layoutStruct();
        hit->setUnselected();
        launchApplicationOfRecord(record.get());
        callLayoutUpdateBlock(nullptr);
    } else {
        hit->setSelected();
        Ref<NimbrelApplicationLayoutStruct> record = hit->layoutStruct();
        callLayoutUpdateBlock(record.get());
    }

    // Until the overlay is fully shown the buttons are left exactly as they are.
    if (!interactionEnabled)
        return;
    Ref<UIButton> buttons[] = { m_closeAppButton, m_goToPreviousAppButton, m_searchButton };
    for (const Ref<UIButton>& button : buttons) {
        if (!button)
            continue;
        if (!CGRectContainsPoint(button->frame(), point)) {
            if (button->isHighlighted())
                button->setHighlighted(false);
            continue;
        }
        if (!button->isHighlighted() && button->isEnabled()) {
            button->setHighlighted(true);
            m_impactFeedbackGenerator->impactOccurred();
            UIAccessibilityPostNotification(UIAccessibilityAnnouncementNotification, button->accessibilityLabel());
        }
        // Fired whether or not it is enabled; the previous-application action makes its own
        // test on the cell list.
        if (ended) {
            button->setHighlighted(false);
            button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        }
    }
}

void RouterView::clearSelectionAndHighlights()
{
    if (m_reusableRouterCells) {
        for (const Ref<Object>& object : m_reusableRouterCells->objects()) {
            if (auto* cell = objectCast<RouterReusableCellView>(object.get()))
                cell->setUnselected();
        }
    }
    if (m_staticRouterStackCell)
        m_staticRouterStackCell->setUnselected();
    Ref<UIButton> buttons[] = { m_closeAppButton, m_goToPreviousAppButton, m_searchButton };
    for (const Ref<UIButton>& button : buttons) {
        if (button && button->isHighlighted())
            button->setHighlighted(false);
    }
}

void RouterView::callLayoutUpdateBlock(NimbrelApplicationLayoutStruct* record) const
{
    // Called through a copy, so that a callback that installs another one runs to its end.
    if (LayoutUpdateBlock block = m_layoutUpdateBlock)
        block(record);
}

void RouterView::launchApplicationOfRecord(NimbrelApplicationLayoutStruct* record) const
{
    // The stack cell has no record: its release still asks SpringBoard to launch, with no
    // identifier, and nothing here depends on what SpringBoard makes of that.
    sb::launchApplication(record ? record->appBundleID() : nullptr);
}
