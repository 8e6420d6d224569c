#pragma once

// Every class of the simulated SpringBoard in one include, and the function that registers
// them all with the run time (it runs by itself when the library loads).

#include <springboard/AXSpringBoardServer.h>
#include <springboard/SBAppLayout.h>
#include <springboard/SBAppSwitcherModel.h>
#include <springboard/SBApplication.h>
#include <springboard/SBApplicationController.h>
#include <springboard/SBDisplayItem.h>
#include <springboard/SBFluidSwitcherGesture.h>
#include <springboard/SBFluidSwitcherGestureEvent.h>
#include <springboard/SBFluidSwitcherGestureManager.h>
#include <springboard/SBFluidSwitcherGestureTransaction.h>
#include <springboard/SBFluidSwitcherSpaceTitleItem.h>
#include <springboard/SBMediaController.h>
#include <springboard/SBWorkspace.h>
#include <springboard/SpringBoardEvents.h>

namespace springboard {
void registerClasses();
// The classes that need the view toolkit (SpringBoard itself, its controllers and views).
void registerViewClasses();
}
