#include "PackedPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using quartz::PackedPixels;

// Rows of pixels `bytesPerRow` apart, the bytes past each row's pixels filled with a marker so
// that a test can see whether anything wrote them.
struct Rows {
    int width, height, bytesPerRow;
    std::vector<std::uint8_t> bytes;

    Rows(int w, int h, int stride, std::uint8_t padding = 0xa5)
        : width(w)
        , height(h)
        , bytesPerRow(stride)
        , bytes(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), padding)
    {
    }

    void setPixel(int x, int y, std::uint32_t word)
    {
        std::memcpy(bytes.data() + static_cast<std::size_t>(y) * bytesPerRow + static_cast<std::size_t>(x) * 4, &word, 4);
    }
    void fill(const std::function<std::uint32_t(int, int)>& pixel)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                setPixel(x, y, pixel(x, y));
    }
    std::size_t pixelBytes() const { return static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height); }
};

// Seeded noise in the three low bytes, as a photograph's pixels are to a compressor.
std::function<std::uint32_t(int, int)> noise(std::uint32_t top, std::uint32_t seed)
{
    auto random = std::make_shared<std::mt19937>(seed);
    return [=](int, int) { return top << 24 | (static_cast<std::uint32_t>((*random)()) & 0xffffffu); };
}

// Which slices keep three bytes a pixel: those LZ4 cannot shrink by a quarter, where every
// pixel of the slice has the same top byte.
enum class ThreeByteSlices { All, None, AllButLast, Some };

struct Case {
    std::string name;
    int width, height, bytesPerRow;
    std::function<std::uint32_t(int, int)> pixel;
    ThreeByteSlices threeByteSlices;
};

TEST(PackedPixels, GivesBackEveryByteOfEveryPixel)
{
    const Case cases[] = {
        // A photograph on an opaque screen: every alpha 0xff, nothing for LZ4 to find.
        { "full-screen photograph, opaque", 1170, 2532, 1170 * 4, noise(0xff, 1), ThreeByteSlices::All },
        // The padding byte of an opaque image is kept as it was, whatever it holds.
        { "padding byte 0x00", 300, 97, 300 * 4, noise(0x00, 2), ThreeByteSlices::All },
        { "padding byte 0x3c", 300, 97, 300 * 4, noise(0x3c, 3), ThreeByteSlices::All },
        // A screen with a photograph over its lower quarter: only the photograph's slices.
        { "screen with a photograph", 1170, 2532, 1170 * 4,
            [photo = noise(0xff, 4)](int x, int y) { return y >= 1900 ? photo(x, y) : (y < 400 ? 0xff3478f6u : 0xffffffffu); },
            ThreeByteSlices::Some },
        // What LZ4 shrinks well stays as it is.
        { "all transparent", 640, 640, 640 * 4, [](int, int) { return 0u; }, ThreeByteSlices::None },
        { "alpha in bands", 640, 640, 640 * 4,
            [](int x, int y) { return ((y / 40) % 2 ? 0xffu : 0x80u) << 24 | static_cast<std::uint32_t>(x / 8 * 37 & 0x7f) << 16; },
            ThreeByteSlices::None },
        // Noise under varying alpha keeps all four bytes.
        { "translucent photograph", 500, 300, 500 * 4,
            [photo = noise(0xff, 5)](int x, int y) { return (photo(x, y) & 0xffffffu) | static_cast<std::uint32_t>(x + y) << 24; },
            ThreeByteSlices::None },
        // One pixel alone, the very last, breaks the rule for its slice: it must not be lost.
        { "last pixel translucent", 333, 257, 333 * 4,
            [photo = noise(0xff, 6)](int x, int y) { return x == 332 && y == 256 ? photo(x, y) & 0xfeffffffu : photo(x, y); },
            ThreeByteSlices::AllButLast },
        // Rows with bytes between them, which neither packing nor unpacking may touch.
        { "rows with padding, photograph", 101, 203, 101 * 4 + 12, noise(0xff, 7), ThreeByteSlices::All },
        { "rows with padding, flat", 101, 203, 101 * 4 + 12, [](int, int) { return 0xff808080u; }, ThreeByteSlices::None },
        { "rows with padding, translucent photograph", 101, 203, 101 * 4 + 12,
            [photo = noise(0xff, 8)](int x, int y) { return (photo(x, y) & 0xffffffu) | static_cast<std::uint32_t>(x * y) << 24; },
            ThreeByteSlices::None },
        // One pixel, one column, and rows longer than a slice.
        { "one pixel", 1, 1, 4, [](int, int) { return 0x80402010u; }, ThreeByteSlices::All },
        { "one column", 1, 5000, 4, [](int, int y) { return static_cast<std::uint32_t>(y) * 2654435761u; }, ThreeByteSlices::None },
        { "rows longer than a slice", 70000, 3, 70000 * 4, noise(0xff, 9), ThreeByteSlices::All },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows(c.width, c.height, c.bytesPerRow);
        rows.fill(c.pixel);
        std::unique_ptr<PackedPixels> packed = PackedPixels::pack(rows.bytes.data(), c.width, c.height, c.bytesPerRow);
        ASSERT_TRUE(packed);
        std::size_t slices = packed->sliceCount(), threeByte = packed->threeByteSliceCount();
        switch (c.threeByteSlices) {
        case ThreeByteSlices::All:
            EXPECT_EQ(threeByte, slices);
            break;
        case ThreeByteSlices::None:
            EXPECT_EQ(threeByte, 0u);
            break;
        case ThreeByteSlices::AllButLast:
            EXPECT_GT(slices, 1u);
            EXPECT_EQ(threeByte, slices - 1);
            break;
        case ThreeByteSlices::Some:
            EXPECT_GT(threeByte, 0u);
            EXPECT_LT(threeByte, slices);
            break;
        }

        Rows back(c.width, c.height, c.bytesPerRow);
        ASSERT_TRUE(packed->unpack(back.bytes.data(), c.width, c.height, c.bytesPerRow));
        EXPECT_TRUE(back.bytes == rows.bytes) << "pixels and padding as they were";
    }
}

TEST(PackedPixels, PhotographTakesAQuarterLessWhenItsAlphaIsOne)
{
    // LZ4 finds nothing to shrink in noise; leaving out the one alpha value is what saves.
    Rows photo(1170, 2532, 1170 * 4);
    photo.fill(noise(0xff, 7));
    std::unique_ptr<PackedPixels> packed = PackedPixels::pack(photo.bytes.data(), photo.width, photo.height, photo.bytesPerRow);
    ASSERT_TRUE(packed);
    EXPECT_LT(packed->residentBytes(), photo.pixelBytes() * 76 / 100);

    // A flat screen takes a few pages.
    Rows flat(1170, 2532, 1170 * 4);
    flat.fill([](int, int y) { return y < 400 ? 0xff3478f6u : 0xffffffffu; });
    packed = PackedPixels::pack(flat.bytes.data(), flat.width, flat.height, flat.bytesPerRow);
    ASSERT_TRUE(packed);
    EXPECT_LT(packed->residentBytes(), 64u * 1024);
}

TEST(PackedPixels, RefusesWhatItCannotHold)
{
    std::vector<std::uint8_t> bytes(64 * 4, 0);
    EXPECT_FALSE(PackedPixels::pack(nullptr, 8, 8, 32));
    EXPECT_FALSE(PackedPixels::pack(bytes.data(), 0, 8, 32)) << "no width";
    EXPECT_FALSE(PackedPixels::pack(bytes.data(), 8, 0, 32)) << "no height";
    EXPECT_FALSE(PackedPixels::pack(bytes.data(), 8, 8, 28)) << "rows shorter than their pixels";
    EXPECT_FALSE(PackedPixels::pack(bytes.data(), -8, 8, 32));

    std::unique_ptr<PackedPixels> packed = PackedPixels::pack(bytes.data(), 8, 8, 32);
    ASSERT_TRUE(packed);
    std::vector<std::uint8_t> back(64 * 4 + 64, 0);
    EXPECT_FALSE(packed->unpack(back.data(), 8, 9, 32)) << "another height";
    EXPECT_FALSE(packed->unpack(back.data(), 9, 8, 36)) << "another width";
    EXPECT_FALSE(packed->unpack(back.data(), 8, 8, 28)) << "rows shorter than their pixels";
    EXPECT_FALSE(packed->unpack(nullptr, 8, 8, 32));
    EXPECT_TRUE(packed->unpack(back.data(), 8, 8, 32));
}

}
