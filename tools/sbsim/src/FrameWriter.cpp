#include "FrameWriter.h"

#include <quartz/Render/LayerRenderer.h>

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace sbsim {

bool writePNG(const CGImage& image, const std::filesystem::path& path, std::string& error)
{
    int width = image.pixelWidth();
    int height = image.pixelHeight();
    if (width <= 0 || height <= 0) {
        error = "the image is empty";
        return false;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = image.pixelAt(x, y);
            std::uint32_t a = argb >> 24;
            auto channel = [&](int shift) -> std::uint8_t {
                std::uint32_t premultiplied = (argb >> shift) & 0xff;
                if (a == 0)
                    return 0;
                return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (premultiplied * 255 + a / 2) / a));
            };
            *out++ = channel(16);
            *out++ = channel(8);
            *out++ = channel(0);
            *out++ = static_cast<std::uint8_t>(a);
        }
    }

    // Written beside the final place, then renamed over it, so that a reader never sees half
    // a file.
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(getpid());
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, temporary.c_str(), 0, rgba.data(), 0, nullptr)) {
        error = std::string("cannot write ") + temporary.string() + ": " + (png.message[0] ? png.message : std::strerror(errno));
        png_image_free(&png);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) {
        error = "cannot write " + path.string() + ": " + renamed.message();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

bool writeFrame(CALayer* root, double scale, const std::filesystem::path& path, std::string& error)
{
    Ref<CGImage> image = quartz::renderLayerToImage(root, scale, true);
    if (!image) {
        error = "the screen could not be drawn";
        return false;
    }
    return writePNG(*image, path, error);
}

}
