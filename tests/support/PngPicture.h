#pragma once

// A PNG frame read back into RGBA pixels, for tests that look at what a run drew. Header-only:
// a test that includes it links libpng itself.

#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

struct Picture {
    int width { 0 };
    int height { 0 };
    double scale { 3 };
    std::vector<std::uint8_t> rgba;

    bool empty() const { return rgba.empty(); }
    // The colour at a point of the screen, in points at the picture's scale.
    std::array<int, 4> at(double x, double y) const
    {
        int px = static_cast<int>(x * scale);
        int py = static_cast<int>(y * scale);
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) * 4];
        return { p[0], p[1], p[2], p[3] };
    }
};

namespace detail {

    inline Picture finishReading(png_image& image, double scale)
    {
        Picture picture;
        picture.scale = scale;
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            png_image_free(&image);
            return picture;
        }
        picture.width = static_cast<int>(image.width);
        picture.height = static_cast<int>(image.height);
        picture.rgba = std::move(pixels);
        return picture;
    }

}

// An empty picture when the file is not a PNG that can be read.
inline Picture readPNG(const std::filesystem::path& path, double scale = 3)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    return detail::finishReading(image, scale);
}

inline Picture readPNGBytes(const std::string& bytes, double scale = 3)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    return detail::finishReading(image, scale);
}

}
