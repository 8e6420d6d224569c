#pragma once

// Compares two images pixel for pixel, for tests that expect the very same frame: "" when
// they are the same, else how many pixels differ and where the first one is.

#include <quartz/Image.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace support {

inline std::string pixelDifference(const CGImage& drawn, const CGImage& expected)
{
    if (drawn.pixelWidth() != expected.pixelWidth() || drawn.pixelHeight() != expected.pixelHeight())
        return "the sizes differ";
    int count = 0;
    std::ostringstream first;
    std::size_t rowBytes = static_cast<std::size_t>(drawn.pixelWidth()) * 4;
    for (int y = 0; y < drawn.pixelHeight(); ++y) {
        // Rows whose bytes are the same hold the same pixels; a row that differs is read pixel
        // by pixel, where the padding byte of an opaque image does not count.
        const std::uint8_t* a = drawn.pixelData() + static_cast<std::ptrdiff_t>(y) * drawn.bytesPerRow();
        const std::uint8_t* b = expected.pixelData() + static_cast<std::ptrdiff_t>(y) * expected.bytesPerRow();
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        for (int x = 0; x < drawn.pixelWidth(); ++x) {
            std::uint32_t p = drawn.pixelAt(x, y), q = expected.pixelAt(x, y);
            if (p != q && count++ == 0)
                first << "at (" << x << ", " << y << ") " << std::hex << p << " instead of " << q;
        }
    }
    return count ? std::to_string(count) + " pixels differ, the first " + first.str() : "";
}

}
