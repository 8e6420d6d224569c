#pragma once

// Frames: the screen as it is drawn at this moment (every layer's presentation values),
// written as a PNG at the screen's scale. The file appears whole or not at all: it is written
// beside its place under a temporary name and renamed over it.

#include <quartz/CALayer.h>

#include <filesystem>
#include <string>

namespace sbsim {

// Draws the layer tree (a window's layer) opaque at the scale and writes it to the path.
// False, with the reason, when it cannot be drawn or written.
bool writeFrame(CALayer* root, double scale, const std::filesystem::path&, std::string& message);

// Writes an image as an 8-bit RGBA PNG (its colours taken out of premultiplied form).
bool writePNG(const CGImage&, const std::filesystem::path&, std::string& message);

}
