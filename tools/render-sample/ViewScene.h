#pragma once

// The switcher overlay over the home screen built from real views, as the extension builds
// it: a background blur view, the preview card (a shadowed plate, the snapshot, the icon and
// two labels), and the router (its blur, five application cells, the stack cell and three
// buttons with the system symbols). The picture program draws it through a snapshot.

#include <uikit/UIKit.h>

namespace scene {

// A 390 by 844 view of the whole screen: the picture of the home screen, and the overlay over
// it. `homeScreen` is also what the card shows.
Ref<UIView> makeOverlayViews(UIImage* homeScreen, double scale);

}
