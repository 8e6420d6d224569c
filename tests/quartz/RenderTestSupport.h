#pragma once

// Small helpers for the renderer's tests: layers made in one line, and pixels read back as
// premultiplied channels from 0 to 255, with the colours they are compared with named.

#include <quartz/Quartz.h>
#include <support/ImagePixels.h>

#include <gtest/gtest.h>

namespace rendertest {

using support::atOpacity;
using support::grey;
using support::near;
using support::over;
using support::Pixel;
using support::pixel;

using support::black;
using support::blue;
using support::clear;
using support::green;
using support::magenta;
using support::red;
using support::white;
using support::yellow;

inline Ref<CGColor> rgb(double r, double g, double b, double a = 1) { return CGColorCreateSRGB(r, g, b, a); }

inline Ref<CALayer> layer(CGRect frame, Ref<CGColor> background = nullptr)
{
    Ref<CALayer> made = CALayer::layer();
    made->setFrame(frame);
    made->setBackgroundColor(std::move(background));
    return made;
}

// A root of the given size (at the origin), with the layers in it, drawn at the scale.
inline Ref<CGImage> draw(CALayer* root, double scale, bool opaque = false) { return quartz::renderLayerToImage(root, scale, opaque); }
// The same, drawn by the compositor, with what it kept from the drawings before.
inline Ref<CGImage> draw(quartz::Compositor& compositor, CALayer* root, double scale, bool opaque = false)
{
    return quartz::renderLayerToImage(compositor, root, scale, opaque);
}

}
