#pragma once

// Writing images as PNG files.
//
//     void save(const CGImage& screen)
//     {
//         std::string error;
//         if (!quartz::writePNG(screen, "/tmp/screen.png", &error))
//             NSLog(NS("%s"), error.c_str());
//     }
//
// The file is written to a temporary file in the same folder and renamed over the path only
// once it is complete, so that nobody ever reads half a picture and a failed write leaves an
// older file in place. Opaque images are written without an alpha channel; the others with
// their alpha, no longer premultiplied, as PNG wants.

#include <quartz/Image.h>

#include <string>

namespace quartz {

// Whether the file was written; on failure `error`, when given, says why.
bool writePNG(const CGImage&, const std::string& path, std::string* error = nullptr);

}
