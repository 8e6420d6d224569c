#pragma once

// Pixels of a drawn image read back as premultiplied channels from 0 to 255, in the order the
// image keeps them (alpha, red, green, blue), with the colours tests compare against named:
//
//     EXPECT_TRUE(support::near(support::pixel(*image, 5, 5), support::red, 1));
//     EXPECT_TRUE(support::near(support::pixel(*image, 3, 5), over(atOpacity(support::blue, 0.5), support::white), 2));

#include <quartz/Image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>

namespace support {

struct Pixel {
    int a, r, g, b;

    bool operator==(const Pixel&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(a " << p.a << ", r " << p.r << ", g " << p.g << ", b " << p.b << ")";
}

constexpr Pixel clear { 0, 0, 0, 0 };
constexpr Pixel black { 255, 0, 0, 0 };
constexpr Pixel white { 255, 255, 255, 255 };
constexpr Pixel red { 255, 255, 0, 0 };
constexpr Pixel green { 255, 0, 255, 0 };
constexpr Pixel blue { 255, 0, 0, 255 };
constexpr Pixel yellow { 255, 255, 255, 0 };
constexpr Pixel magenta { 255, 255, 0, 255 };

// The colour drawn at the opacity, premultiplied as the image keeps it.
inline Pixel atOpacity(const Pixel& p, double opacity)
{
    auto scaled = [&](int channel) { return static_cast<int>(std::lround(channel * opacity)); };
    return { scaled(p.a), scaled(p.r), scaled(p.g), scaled(p.b) };
}

// The premultiplied colour drawn over another, as a layer's pixels are composited.
inline Pixel over(const Pixel& top, const Pixel& under)
{
    auto mixed = [&](int upper, int lower) { return upper + static_cast<int>(std::lround(lower * (255 - top.a) / 255.0)); };
    return { mixed(top.a, under.a), mixed(top.r, under.r), mixed(top.g, under.g), mixed(top.b, under.b) };
}

// The colour a premultiplied pixel stands for, its channels divided by its alpha (rounded).
inline Pixel unpremultiplied(const Pixel& p)
{
    auto straight = [&](int channel) { return p.a ? (channel * 255 + p.a / 2) / p.a : 0; };
    return { p.a, straight(p.r), straight(p.g), straight(p.b) };
}

// An opaque grey whose channels are all the level.
constexpr Pixel grey(int level) { return { 255, level, level, level }; }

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

}
