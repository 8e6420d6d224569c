/*
 * Works out how strongly an intersection of rounded rectangles covers device pixels, by
 * multiplying the coverages of the shapes. Intersecting stores the shape and shrinks the bounds,
 * which both queries test first. The row query uses the outline's inset to find where edge pixels
 * may lie, so that a compositor can fill the middle at one value and ask for single pixels only at
 * the edges.
 */
#include "DeviceClip.h"

#include <algorithm>
#include <cmath>

namespace quartz::render {

namespace {

    double radiusOf(const DeviceRoundedRect& shape)
    {
        double limit = std::min(shape.right - shape.left, shape.bottom - shape.top) / 2;
        // A radius of 30 in a 40 by 100 shape becomes 20; clamp needs an upper limit of at least
        // 0.
        return std::clamp(shape.radius, 0.0, std::max(limit, 0.0));
    }

    // How far the outline lies inside the left or right edge at height y, for y within the
    // shape: 0 along the straight part, up to the radius at the very top and bottom.
    double insetAt(const DeviceRoundedRect& shape, double radius, double y)
    {
        // A row cut by the top or bottom edge reaches past the shape, where dy would exceed the
        // radius.
        y = std::clamp(y, shape.top, shape.bottom);
        double dy = 0;
        if (y < shape.top + radius)
            dy = shape.top + radius - y;
        else if (y > shape.bottom - radius)
            dy = y - (shape.bottom - radius);
        if (dy <= 0)
            return 0;
        // With radius 10 and dy 6 the inset is 10 - 8 = 2.
        return radius - std::sqrt(std::max(0.0, radius * radius - dy * dy));
    }

    // The signed distance from the point to the outline, negative inside.
    double signedDistance(const DeviceRoundedRect& shape, double radius, double x, double y)
    {
        double halfWidth = (shape.right - shape.left) / 2;
        double halfHeight = (shape.bottom - shape.top) / 2;
        // Measures from the rectangle of corner centres: for a 20 by 20 shape at the origin with
        // radius 5, the point (10, 1) gives qx = -5 and qy = 4, so the distance is 4 - 5 = -1.
        double qx = std::abs(x - (shape.left + halfWidth)) - (halfWidth - radius);
        double qy = std::abs(y - (shape.top + halfHeight)) - (halfHeight - radius);
        double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    }

    int floorToInt(double value) { return static_cast<int>(std::floor(value)); }
    int ceilToInt(double value) { return static_cast<int>(std::ceil(value)); }

}

DeviceClip::DeviceClip(IntRect area)
    : m_bounds(area)
{
}

void DeviceClip::intersect(const DeviceRoundedRect& shape)
{
    // Written as negated comparisons so that NaN edges also empty the clip.
    if (!(shape.right > shape.left) || !(shape.bottom > shape.top)) {
        m_bounds = {};
        return;
    }
    m_shapes.push_back(shape);
    IntRect covered { floorToInt(shape.left), floorToInt(shape.top), 0, 0 };
    covered.width = ceilToInt(shape.right) - covered.x;
    covered.height = ceilToInt(shape.bottom) - covered.y;
    m_bounds = m_bounds.intersection(covered);
}

DeviceClip::RowSpans DeviceClip::row(int y, int x0, int x1) const
{
    RowSpans spans;
    x0 = std::max(x0, m_bounds.x);
    x1 = std::min(x1, m_bounds.maxX());
    if (y < m_bounds.y || y >= m_bounds.maxY() || x1 <= x0)
        return spans;
    spans.start = x0;
    spans.end = x1;
    spans.fullStart = x0;
    spans.fullEnd = x1;
    double middle = 1;
    for (const DeviceRoundedRect& shape : m_shapes) {
        double radius = radiusOf(shape);
        // The outline's horizontal reach over the height of the row.
        double insetTop = insetAt(shape, radius, y);
        double insetBottom = insetAt(shape, radius, y + 1.0);
        double least = std::min(insetTop, insetBottom);
        double most = std::max(insetTop, insetBottom);
        // The extra pixel each way leaves the antialiased edge to coverageAt: a straight left edge
        // at 2.5 gives start 1 and fullStart 4.
        spans.start = std::max(spans.start, floorToInt(shape.left + least - 1));
        spans.end = std::min(spans.end, ceilToInt(shape.right - least + 1));
        spans.fullStart = std::max(spans.fullStart, ceilToInt(shape.left + most + 1));
        spans.fullEnd = std::min(spans.fullEnd, floorToInt(shape.right - most - 1));
        // Between the edges only the top and bottom cut the pixels: by the overlap of the row
        // with the shape's height.
        middle *= std::clamp(std::min(y + 1.0, shape.bottom) - std::max(static_cast<double>(y), shape.top), 0.0, 1.0);
    }
    if (spans.end <= spans.start) {
        spans = {};
        return spans;
    }
    // Where the two edges meet, the uniform part becomes empty; fullStart is settled first because
    // it is the lower limit for fullEnd.
    spans.fullStart = std::clamp(spans.fullStart, spans.start, spans.end);
    spans.fullEnd = std::clamp(spans.fullEnd, spans.fullStart, spans.end);
    // A row three quarters inside gives 0.75 * 255, rounded to 191.
    spans.middle = static_cast<std::uint32_t>(std::lround(middle * 255));
    return spans;
}

std::uint32_t DeviceClip::coverageAt(int x, int y) const
{
    if (x < m_bounds.x || y < m_bounds.y || x >= m_bounds.maxX() || y >= m_bounds.maxY())
        return 0;
    double coverage = 1;
    double cx = x + 0.5;
    double cy = y + 0.5;
    for (const DeviceRoundedRect& shape : m_shapes) {
        double distance = signedDistance(shape, radiusOf(shape), cx, cy);
        // A centre on the outline counts half; half a pixel further in gives 1, half a pixel
        // further out 0.
        coverage *= std::clamp(0.5 - distance, 0.0, 1.0);
        if (coverage <= 0)
            return 0;
    }
    return static_cast<std::uint32_t>(std::lround(coverage * 255));
}

}
