#pragma once

// Small helpers for the renderer's tests: layers made in one line, and pixels read back as
// premultiplied channels from 0 to 255.

#include <quartz/Quartz.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace rendertest {

struct Pixel {
    int a, r, g, b;
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(a " << p.a << ", r " << p.r << ", g " << p.g << ", b " << p.b << ")";
}

inline Pixel pixel(const CGImage& image, int x, int y)
{
    std::uint32_t v = image.pixelAt(x, y);
    return { static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff) };
}

// Whether every channel is within the tolerance of the expected one.
inline testing::AssertionResult near(const Pixel& actual, const Pixel& expected, int tolerance)
{
    auto close = [&](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    if (close(actual.a, expected.a) && close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

inline Ref<CGColor> rgb(double r, double g, double b, double a = 1) { return CGColorCreateSRGB(r, g, b, a); }

inline Ref<CALayer> layer(CGRect frame, CGColor* background = nullptr)
{
    Ref<CALayer> made = CALayer::layer();
    made->setFrame(frame);
    made->setBackgroundColor(background);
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
