/*
 * Passes gesture callbacks on to the deck switcher. Begin, update and end each report their own
 * name first and then send the matching handler message through drive, so a callback is reported
 * even when nobody receives it. The transaction argument is not used.
 */
#include <springboard/SBFluidSwitcherGestureManager.h>
#include <springboard/SpringBoardEvents.h>

Class SBFluidSwitcherGestureManager::staticClass()
{
    static Class cls = rt::ClassBuilder<SBFluidSwitcherGestureManager>("SBFluidSwitcherGestureManager", NSObject::staticClass())
                           .method<&SBFluidSwitcherGestureManager::fluidSwitcherGestureTransactionDidBeginGesture>(
                               "fluidSwitcherGestureTransaction:didBeginGesture:")
                           .method<&SBFluidSwitcherGestureManager::fluidSwitcherGestureTransactionDidUpdateGesture>(
                               "fluidSwitcherGestureTransaction:didUpdateGesture:")
                           .method<&SBFluidSwitcherGestureManager::fluidSwitcherGestureTransactionDidEndGesture>(
                               "fluidSwitcherGestureTransaction:didEndGesture:")
                           .build();
    return cls;
}

void SBFluidSwitcherGestureManager::fluidSwitcherGestureTransactionDidBeginGesture(Object*, Object* gesture)
{
    springboard::reportGestureCallback("didBeginGesture");
    drive(NIM_SEL("handleSwitcherGestureBegan:"), gesture);
}

void SBFluidSwitcherGestureManager::fluidSwitcherGestureTransactionDidUpdateGesture(Object*, Object* gesture)
{
    springboard::reportGestureCallback("didUpdateGesture");
    drive(NIM_SEL("handleSwitcherGestureChanged:"), gesture);
}

void SBFluidSwitcherGestureManager::fluidSwitcherGestureTransactionDidEndGesture(Object*, Object* gesture)
{
    springboard::reportGestureCallback("didEndGesture");
    drive(NIM_SEL("handleSwitcherGestureEnded:"), gesture);
}

void SBFluidSwitcherGestureManager::drive(SEL selector, Object* gesture)
{
    // The deck switcher is held weakly, so it may be gone by now; the strong reference keeps it
    // alive while the message runs. A missing gesture, or a deck without the handler, drops the
    // message quietly.
    Ref<Object> deck = m_deckSwitcher.strong();
    if (!gesture || !deck || !deck->respondsToSelector(selector))
        return;
    msgSend<void>(deck, selector, gesture);
}
