#pragma once

// The status bar (the time on the left, signal and battery on the right) and the home
// indicator, drawn in one colour over whatever screen is in front.

#include <quartz/CALayer.h>

namespace springboard {

// A layer as wide as the screen and as tall as the safe area's top.
Ref<CALayer> makeStatusBar(double width, double height, Ref<CGColor>);
// The bar at the bottom of a screen of that size.
Ref<CALayer> makeHomeIndicator(double width, double height, Ref<CGColor>);

}
