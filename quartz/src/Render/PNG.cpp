/*
 * Encodes an image as PNG and puts it at a path by way of a temporary file. cairo hands the
 * encoded bytes piece by piece to a callback, which writes them to the descriptor and leaves any
 * errno in a struct shared with the caller. The file is renamed onto the path only once both the
 * stream and the close have succeeded; a failure after its creation unlinks it.
 */
#include "../ImageSurface.h"

#include <quartz/Render/PNG.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quartz {

namespace {

    struct Output {
        int fd;
        int error { 0 };
    };

    cairo_status_t writeAll(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* output = static_cast<Output*>(closure);
        while (length > 0) {
            // write may take fewer bytes than offered, say 4096 of 8192, so the loop goes on with
            // the rest.
            ssize_t written = ::write(output->fd, data, length);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                // cairo reports only a general write error; the errno kept here gives writePNG's
                // message its reason.
                output->error = errno;
                return CAIRO_STATUS_WRITE_ERROR;
            }
            data += written;
            length -= static_cast<unsigned int>(written);
        }
        return CAIRO_STATUS_SUCCESS;
    }

    bool fail(std::string* error, std::string message)
    {
        if (error)
            *error = std::move(message);
        return false;
    }

}

bool writePNG(const CGImage& image, const std::string& path, std::string* error)
{
    if (path.empty())
        return fail(error, "writePNG: no path");
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return fail(error, "writePNG: the image has no pixels");
    // A name in the same directory keeps the later rename within one file system.
    std::string pattern = path + ".XXXXXX";
    // mkstemp fills in the Xs in place, so it needs a writable, null-terminated copy.
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fail(error, "writePNG: cannot create a file beside " + path + ": " + std::strerror(errno));
    // mkstemp makes the file readable by its owner only; a picture is for anyone to look at,
    // as any file the process creates.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    Output output { fd };
    cairo_status_t status = cairo_surface_write_to_png_stream(surfaceOf(image), writeAll, &output);
    bool closed = ::close(fd) == 0;
    if (status != CAIRO_STATUS_SUCCESS || !closed) {
        ::unlink(temporary.data());
        std::string reason = output.error ? std::strerror(output.error) : cairo_status_to_string(status);
        return fail(error, "writePNG: cannot write " + path + ": " + reason);
    }
    if (::rename(temporary.data(), path.c_str()) != 0) {
        // unlink may change errno, so the reason is saved first.
        int saved = errno;
        ::unlink(temporary.data());
        return fail(error, "writePNG: cannot move the picture to " + path + ": " + std::strerror(saved));
    }
    return true;
}

}
