#pragma once

// Home-screen icons: a rounded square in the application's colour with a white glyph of its
// own, chosen from the bundle identifier, so that two applications rarely look alike and one
// looks the same in every run. SpringBoard adds the platform's icon call to UIImage:
//
//     Ref<UIImage> iconOf(NSString* bundleID)
//     {
//         return msgSend<Ref<UIImage>>(UIImage::staticClass(),
//             NIM_SEL("_applicationIconImageForBundleIdentifier:format:scale:"), bundleID, 12, 3.0);
//     }
//
// This SpringBoard draws one icon size: 60 by 60 points, the home screen's, for format 12 (the
// format the extension asks for) and for any other format alike. The image is a bitmap of
// 60 points at the scale asked (the main screen's scale when that is not positive). An
// identifier that no installed application has gets the generic icon, a grey square with an
// empty frame in it, as SpringBoard shows for unknown applications; a null identifier gets null.

#include <quartz/CALayer.h>
#include <quartz/Image.h>
#include <springboard/SBApplication.h>

class UIImage;

namespace springboard {

inline constexpr double homeScreenIconSide = 60;

// The side in points that an icon format stands for.
double iconSideForFormat(int format);

// The icon as a tree of layers, side by side points; a null application gives the generic icon.
Ref<CALayer> makeIconLayer(SBApplication*, double side);
// The icon drawn into a bitmap.
Ref<CGImage> renderIcon(SBApplication*, double side, double scale);

// +[UIImage _applicationIconImageForBundleIdentifier:format:scale:].
Ref<UIImage> applicationIconImage(NSString* bundleIdentifier, int format, double scale);
// Adds it to UIImage's class methods (done when the library loads).
void addIconMethodToUIImage();

}
