#pragma once

// UIVisualEffect is what a visual effect view shows; blur is the one kind (UIBlurEffect.h).

#include <foundation/NSObject.h>

class UIVisualEffect : public NSObject {
public:
    static Class staticClass();

    UIVisualEffect() = default;
};
