#pragma once

// Layer trees that look like the phone, built from quartz layers alone: a wallpaper, a home
// screen of icons with a dock, and the switcher overlay (background blur, preview card,
// router with its cells and buttons). The picture program draws them; the benchmarks time
// drawing them.

#include <quartz/Quartz.h>

namespace scene {

inline constexpr CGSize screenSize { 390, 844 };

// A soft wallpaper of colour fields, as an opaque image of the screen's size.
Ref<CGImage> makeWallpaper(double scale);

// The picture of application icon `index` (any number; they repeat), 60 points square.
Ref<CGImage> makeIconImage(int index, double scale);

// The home screen: the wallpaper, four columns of icons with their names, a dock of four
// icons on a blurred plate.
Ref<CALayer> makeHomeScreen(CGImage* wallpaper);

// The switcher overlay, fully shown: a background blur over everything, the preview card of
// an application with its snapshot, icon and labels, and the router with five application
// cells, the stack cell and the three buttons.
Ref<CALayer> makeOverlay(CGImage* snapshot);

}
