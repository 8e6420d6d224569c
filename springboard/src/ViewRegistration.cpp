#include <springboard/ApplicationIcon.h>
#include <springboard/SpringBoard.h>
#include <springboard/SpringBoardClasses.h>
#include <uikit/UIImage.h>

// SpringBoard's view classes, and the icon call it adds to UIImage. Registration.cpp calls
// this when the library loads.
void springboard::registerViewClasses()
{
    SBFTouchPassThroughView::staticClass();
    SBDeckSwitcherContentView::staticClass();
    SBDeckSwitcherViewController::staticClass();
    SBMainSwitcherViewController::staticClass();
    SBHomeScreenView::staticClass();
    SBAppScreenView::staticClass();
    SBMainDisplayView::staticClass();
    SpringBoard::staticClass();
    addIconMethodToUIImage();
}
