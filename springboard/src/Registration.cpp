#include <springboard/SpringBoardClasses.h>

// Registers every class of SpringBoard with the run time when the library is loaded, so that
// an extension finds each by name (objc_getClass, its filter's Classes) before SpringBoard has
// used it.
void springboard::registerClasses()
{
    SBApplication::staticClass();
    SBApplicationController::staticClass();
    SBDisplayItem::staticClass();
    SBAppLayout::staticClass();
    SBAppSwitcherModel::staticClass();
    SBWorkspace::staticClass();
    SBMediaController::staticClass();
    AXSpringBoardServer::staticClass();
    SBFluidSwitcherGestureEvent::staticClass();
    SBFluidSwitcherGesture::staticClass();
    SBFluidSwitcherGestureTransaction::staticClass();
    SBFluidSwitcherGestureManager::staticClass();
    SBFluidSwitcherSpaceTitleItem::staticClass();
    registerViewClasses();
}

namespace {
[[maybe_unused]] const bool registered = (springboard::registerClasses(), true);
}
