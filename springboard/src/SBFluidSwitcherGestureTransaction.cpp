/*
 * Registers the transaction class with the runtime, with no methods of its own.
 */
#include <springboard/SBFluidSwitcherGestureTransaction.h>

Class SBFluidSwitcherGestureTransaction::staticClass()
{
    static Class cls
        = rt::ClassBuilder<SBFluidSwitcherGestureTransaction>("SBFluidSwitcherGestureTransaction", NSObject::staticClass()).build();
    return cls;
}
