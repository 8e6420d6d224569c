// Tracking the finger: each event selects the cell under it and unselects the others, reports
// the record under it to the host, highlights the button under it, and at the end of the
// gesture launches the application or fires the button. Nothing is remembered between events
// but the cells' selection and the buttons' highlight.

#include <foundation/NSMutableArray.h>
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
            candidates->addObject(m_staticRouterStackCell.get());
    }

    CGPoint point = convertPointFromView(position, nullptr);
    bool ended = phase == gesturePhaseEnded;

    // No early exit: where cells overlap, every one under the finger is treated.
    bool hit = false;
    for (const Ref<Object>& candidate : candidates->objects()) {
        auto* cell = objectCast<RouterReusableCellView>(candidate.get());
        if (!cell)
            continue;
        if (!CGRectContainsPoint(cell->frame(), point)) {
            cell->setUnselected();
            continue;
        }
        hit = true;
        cell->setSelected();
        Ref<NimbrelApplicationLayoutStruct> record = cell->layoutStruct();
        callLayoutUpdateBlock(record.get());
        if (ended) {
            cell->setUnselected();
            launchApplicationOfRecord(record.get());
            callLayoutUpdateBlock(nullptr);
        }
    }
    if (!hit)
        callLayoutUpdateBlock(nullptr);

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
        }
        // Fired whether or not it is enabled; the previous-application action makes its own
        // test on the cell list.
        if (ended) {
            button->setHighlighted(false);
            button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        }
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
    // The stack cell has no record and so nothing to launch: no request is made rather than
    // one that names no application.
    NSString* identifier = record ? record->appBundleID() : nullptr;
    if (!identifier)
        return;
    sb::launchApplication(identifier);
}
