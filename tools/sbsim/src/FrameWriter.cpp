#include "FrameWriter.h"

#include "SignalCleanup.h"

#include <quartz/Render/LayerRenderer.h>

#include <fcntl.h>
#include <png.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace sbsim {

namespace {

    // The rows libpng is given: for an opaque image the image's own rows (blue, green, red and
    // a padding byte in memory, which libpng drops), for any other a row made once per row
    // with the colours taken out of premultiplied form.
    struct Rows {
        const CGImage* image;
        std::vector<std::uint8_t> row;
    };

    void unpremultiplyRow(const CGImage& image, int y, std::uint8_t* out)
    {
        for (int x = 0; x < image.pixelWidth(); ++x) {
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

    void recordError(png_structp png, png_const_charp message)
    {
        auto* error = static_cast<std::string*>(png_get_error_ptr(png));
        *error = message;
        png_longjmp(png, 1);
    }

    void ignoreWarning(png_structp, png_const_charp) { }

    // Only plain data lives across the jump: libpng's errors come back here by longjmp.
    bool encode(std::FILE* file, Rows& rows, const std::uint8_t* pixels, std::size_t stride, std::string& message)
    {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, recordError, ignoreWarning);
        if (!png) {
            message = "out of memory";
            return false;
        }
        png_infop info = png_create_info_struct(png);
        if (!info || setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            if (message.empty())
                message = "out of memory";
            return false;
        }
        const CGImage& image = *rows.image;
        bool opaque = image.isOpaque();
        png_init_io(png, file);
        // Frames are large and written often: the fast end of zlib with one cheap filter makes
        // files a little larger in a fraction of the time.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.pixelWidth()), static_cast<png_uint_32>(image.pixelHeight()), 8,
            opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        if (opaque) {
            // cairo keeps a pixel as a native 32-bit word, x8r8g8b8.
            png_set_bgr(png);
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        }
        for (int y = 0; y < image.pixelHeight(); ++y) {
            if (opaque) {
                png_write_row(png, pixels + static_cast<std::size_t>(y) * stride);
            } else {
                unpremultiplyRow(image, y, rows.row.data());
                png_write_row(png, rows.row.data());
            }
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return true;
    }

}

bool writePNG(const CGImage& image, const std::filesystem::path& path, std::string& message)
{
    int width = image.pixelWidth();
    int height = image.pixelHeight();
    if (width <= 0 || height <= 0) {
        message = "the image is empty";
        return false;
    }
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "opaque rows are handed to libpng as blue, green, red bytes");

    // Written beside the final place under a name nobody can guess or plant a link at, then
    // renamed over it, so that a reader never sees half a file.
    std::string pattern = path.string() + ".tmp-XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    // Locked while it is written and removed on a signal, so that a later start can sweep
    // what a killed run left and a living one's stays; a signal before it is registered waits.
    std::optional<SignalCleanup::Hold> hold;
    hold.emplace();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        message = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct Registered {
        SignalCleanup::Entry entry;
        ~Registered() { SignalCleanup::remove(entry); }
    } registered { SignalCleanup::add(temporary.data(), SignalCleanup::Kind::File) };
    hold.reset();
    // mkstemp makes the file readable by its owner only; a frame is for anyone to look at, as
    // any file the process creates.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        message = "cannot write " + path.string() + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.data());
        return false;
    }
    Rows rows { &image, std::vector<std::uint8_t>(image.isOpaque() ? 0 : static_cast<std::size_t>(width) * 4) };
    const std::uint8_t* pixels = image.isOpaque() ? image.pixelData() : nullptr;
    std::string reason;
    errno = 0;
    bool encoded = encode(file, rows, pixels, static_cast<std::size_t>(image.bytesPerRow()), reason);
    // libpng says only "Write Error" when a write fails; the system's reason (no space) is in
    // errno, and is what the person needs to hear.
    if (!encoded && errno && std::ferror(file))
        reason = std::strerror(errno);
    bool flushed = encoded && std::fflush(file) == 0;
    int savedErrno = errno;
    bool closed = std::fclose(file) == 0;
    if (!encoded || !flushed || !closed) {
        message = "cannot write " + path.string() + ": " + (!encoded ? reason : std::strerror(savedErrno ? savedErrno : EIO));
        ::unlink(temporary.data());
        return false;
    }
    if (::rename(temporary.data(), path.c_str()) != 0) {
        message = "cannot write " + path.string() + ": " + std::strerror(errno);
        ::unlink(temporary.data());
        return false;
    }
    return true;
}

bool writeFrame(CALayer* root, double scale, const std::filesystem::path& path, std::string& message)
{
    Ref<CGImage> image = quartz::renderLayerToImage(root, scale, true);
    if (!image) {
        message = "the screen could not be drawn";
        return false;
    }
    return writePNG(*image, path, message);
}

}
