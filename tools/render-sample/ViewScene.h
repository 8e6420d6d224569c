#pragma once

// The renderer's sample sheet over the home screen built from real views, and drawn through a
// snapshot: the same title, tiles and captions as the layer scene's sheet (LayerScene.h), made
// of image views, labels, blur views and plain views with their layers' corner radius, shadow,
// alpha and transform, so that the two pictures can be held side by side.

#include <uikit/UIKit.h>

namespace scene {

// A 390 by 844 view of the whole screen: the picture of the home screen, and the sheet over
// it. `homeScreen` is also what the shadowed tile shows.
Ref<UIView> makeSampleSheetViews(UIImage* homeScreen, double scale);

}
