#pragma once

// What the first swipe over an application just brought to the front would otherwise make while
// the swipe waits, made instead at the clock's next idle moment after the screen is shown, when
// nothing waits on it:
//
// - the application's icon, which the switcher's record of it shows (SpringBoard keeps the
//   icons asked for last);
// - one blank screen-sized buffer for the picture the switcher takes of it: for the first
//   screen shown, as the display's framebuffer may have taken the one left ready at start, and
//   after the picture below, whose buffer is cleared again;
// - where no display draws the window (a display's last frame shows the screen, and the
//   switcher's picture is copied from it), the masks of the screen's rounded shapes and the
//   glyphs of its text, which a picture of it makes the first time it is drawn: one picture is
//   drawn, as the switcher will draw it, and let go. The masks stay in the window's compositor
//   for its snapshots, under its budget.
//
//     springboard::prepareForSwitching(screen); // once it is shown in front

class SBAppScreenView;

namespace springboard {

void prepareForSwitching(SBAppScreenView*);

}
