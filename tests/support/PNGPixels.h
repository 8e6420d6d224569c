#pragma once

// A PNG file read back as straight (not premultiplied) RGBA rows, whatever its colour type, for
// checking what a program wrote. Header-only: a test that includes it links libpng.
//
//     support::PNGPixels frame = support::readPNG(frames / "home.png");
//     ASSERT_FALSE(frame.rgba.empty());
//     std::array<int, 4> corner = frame.at(0, 0);

#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

struct PNGPixels {
    int width { 0 };
    int height { 0 };
    // Whether the file itself keeps an alpha channel.
    bool hasAlpha { false };
    // Empty when the file cannot be read as a PNG.
    std::vector<std::uint8_t> rgba;

    // The red, green, blue and alpha of the pixel.
    std::array<int, 4> at(int x, int y) const
    {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
        return { p[0], p[1], p[2], p[3] };
    }
};

namespace detail {

    // Reads the pixels of an image whose header was read.
    inline PNGPixels finishReadingPNG(png_image& image)
    {
        PNGPixels picture;
        picture.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
            png_image_free(&image);
            return picture;
        }
        picture.width = static_cast<int>(image.width);
        picture.height = static_cast<int>(image.height);
        picture.rgba = std::move(rgba);
        return picture;
    }

}

inline PNGPixels readPNG(const std::filesystem::path& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    return detail::finishReadingPNG(image);
}

// The same from the bytes of a PNG file held in memory (a frame a test has read already).
inline PNGPixels readPNGBytes(const std::string& bytes)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    return detail::finishReadingPNG(image);
}

}
