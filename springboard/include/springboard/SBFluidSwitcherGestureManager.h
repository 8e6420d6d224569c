#pragma once

// SBFluidSwitcherGestureManager receives the switcher swipe: SpringBoard calls its begin,
// update and end callbacks through the run time, one per event, with the swipe's transaction
// and its gesture. Its own implementations report themselves to the host and drive the deck
// switcher, which carries the front-most application's screen along with the finger.
//
//     void begin(Object* manager, Object* transaction, Object* gesture)
//     {
//         msgSend<void>(manager, NIM_SEL("fluidSwitcherGestureTransaction:didBeginGesture:"), transaction, gesture);
//     }
//
// The deck switcher is reached by selector (handleSwitcherGestureBegan: and so on) so that
// this class does not depend on the view toolkit; a null gesture drives nothing.

#include <foundation/NSObject.h>

class SBFluidSwitcherGestureManager : public NSObject {
public:
    static Class staticClass();

    SBFluidSwitcherGestureManager() = default;

    void fluidSwitcherGestureTransactionDidBeginGesture(Object* transaction, Object* gesture);
    void fluidSwitcherGestureTransactionDidUpdateGesture(Object* transaction, Object* gesture);
    void fluidSwitcherGestureTransactionDidEndGesture(Object* transaction, Object* gesture);

    // The deck switcher that the swipe drives, held weakly.
    Object* deckSwitcher() const { return m_deckSwitcher.get(); }
    void setDeckSwitcher(Object* deck) { m_deckSwitcher = deck; }

private:
    void drive(SEL, Object* gesture);

    WeakRef<Object> m_deckSwitcher;
};
