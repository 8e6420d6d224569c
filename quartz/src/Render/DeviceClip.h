#pragma once

// The coverage of an intersection of upright rounded rectangles in device pixels, row by row:
// what the renderer needs to composite a blurred backdrop straight into the destination while
// honouring the clips of the layers above it, without asking cairo to make a mask.
//
// Each row comes as spans: pixels outside [start, end) are not covered; pixels in
// [fullStart, fullEnd) all have the same coverage `middle` (1 unless the row is cut by a top or
// bottom edge); the pixels in between are the edges, whose coverage coverageAt() gives one by
// one. Edges are antialiased by the distance of the pixel's centre to the outline.

#include "Pixels.h"

#include <cstdint>
#include <vector>

namespace quartz::render {

struct DeviceRoundedRect {
    double left { 0 };
    double top { 0 };
    double right { 0 };
    double bottom { 0 };
    double radius { 0 };
};

class DeviceClip {
public:
    // Everything in the rectangle (no rounded shape yet).
    explicit DeviceClip(IntRect area);

    // Narrows the clip to its intersection with the shape.
    void intersect(const DeviceRoundedRect&);

    // The pixels that may be covered.
    IntRect bounds() const { return m_bounds; }
    bool isEmpty() const { return m_bounds.isEmpty(); }

    struct RowSpans {
        int start { 0 };
        int end { 0 };
        int fullStart { 0 };
        int fullEnd { 0 };
        // Coverage in [fullStart, fullEnd), 0 to 255.
        std::uint32_t middle { 0 };
    };
    // The spans of row y, limited to the columns [x0, x1).
    RowSpans row(int y, int x0, int x1) const;

    // The coverage of one pixel, 0 to 255.
    std::uint32_t coverageAt(int x, int y) const;

private:
    IntRect m_bounds;
    std::vector<DeviceRoundedRect> m_shapes;
};

}
