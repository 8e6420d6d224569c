/*
 * Keeps a record of the clip in step with cairo's own, and writes clears, copies and finished
 * groups straight into the frame's pixels where clip and transform allow it. A clear or a copy is
 * held back first: flushPending writes it out, or a group painted over a waiting copy is merged
 * with it in one pass. Cairo drawing into the frame therefore has to come after a flush. save and
 * restore, and beginGroup with either way of ending a group, must pair up, since each pair moves
 * cairo's state and the clip stack together.
 */
#include "RenderState.h"

#include "../CairoHandles.h"
#include "AlphaComposite.h"
#include "LayerPainting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quartz::render {

namespace {

    // The box grows outward to whole pixels, so that a partly touched pixel counts: 10.2 to 20.5
    // becomes 10 to 21, a width of 11.
    IntRect boundsOfDeviceBox(double left, double top, double right, double bottom)
    {
        // Far outside any surface; keeps the conversion to int defined.
        constexpr double limit = 1 << 24;
        left = std::clamp(std::floor(left), -limit, limit);
        top = std::clamp(std::floor(top), -limit, limit);
        right = std::clamp(std::ceil(right), -limit, limit);
        bottom = std::clamp(std::ceil(bottom), -limit, limit);
        // Written as negations so that a NaN edge, which compares false, gives an empty rectangle
        // too.
        if (!(right > left) || !(bottom > top))
            return {};
        return { static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top) };
    }

    // The surface of a pattern whose pixels lie on device pixels as the current transform
    // paints it (a group or picture painted through the transform it was drawn through), and
    // the device pixel of its pixel (0, 0).
    bool onDevicePixels(cairo_t* cr, cairo_pattern_t* pattern, PixelView& pixels, cairo_surface_t*& surface, int& originX, int& originY)
    {
        // Outside its surface a pattern with this extend paints nothing; another extend would
        // paint pixels that a plain copy does not have.
        if (cairo_pattern_get_surface(pattern, &surface) != CAIRO_STATUS_SUCCESS || cairo_pattern_get_extend(pattern) != CAIRO_EXTEND_NONE)
            return false;
        cairo_matrix_t placed, transform;
        cairo_pattern_get_matrix(pattern, &placed);
        cairo_get_matrix(cr, &transform);
        // The pattern's matrix leads from user space to its pixels, so equality with the current
        // transform puts both on the same grid. The test is exact: a picture made at a shift of 40
        // and painted at 41 is refused.
        if (placed.xx != transform.xx || placed.yx != transform.yx || placed.xy != transform.xy || placed.yy != transform.yy
            || placed.x0 != transform.x0 || placed.y0 != transform.y0)
            return false;
        double offsetX, offsetY;
        cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
        if (offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY) || std::abs(offsetX) > 1 << 24 || std::abs(offsetY) > 1 << 24)
            return false;
        pixels = PixelView::of(surface);
        // The device offset is what is added to a device position to find the surface's pixel, so
        // the origin is its negative: a group that starts at device pixel (30, 50) has the offset
        // (-30, -50).
        originX = -static_cast<int>(offsetX);
        originY = -static_cast<int>(offsetY);
        return pixels.data != nullptr;
    }

}

// Tests the shapes but not `bounds`, so the caller passes a rectangle already cut to them. It errs
// towards refusal: in a 100 by 100 shape of radius 10, the rectangle from 5 to 95 both ways lies
// in neither band and is refused, though the arcs do not reach it.
bool ClipRecord::passesWhole(const IntRect& rect) const
{
    if (!exact)
        return false;
    auto within = [&](double left, double top, double right, double bottom) {
        return rect.x >= left && rect.y >= top && rect.maxX() <= right && rect.maxY() <= bottom;
    };
    for (const DeviceRoundedRect& shape : shapes) {
        // Inside one of the shape's two square bands no corner cuts.
        double r = shape.radius;
        if (!within(shape.left + r, shape.top, shape.right - r, shape.bottom)
            && !within(shape.left, shape.top + r, shape.right, shape.bottom - r))
            return false;
    }
    return true;
}

// The record built here is the bottom of the clip stack. A target that is not an image surface
// gets empty bounds.
RenderState::RenderState(cairo_t* cr, CompositorCaches& caches)
    : m_cairo(cr)
    , m_caches(caches)
    , m_base(cairo_get_target(cr))
{
    ClipRecord clip;
    IntRect surface { 0, 0, 0, 0 };
    if (cairo_surface_get_type(m_base) == CAIRO_SURFACE_TYPE_IMAGE)
        surface = { 0, 0, cairo_image_surface_get_width(m_base), cairo_image_surface_get_height(m_base) };
    clip.bounds = surface;
    // A context may come with a clip of its own; an upright rectangle is kept exactly, anything
    // else only by its extents.
    RectangleListHandle owner(cairo_copy_clip_rectangle_list(cr));
    const cairo_rectangle_list_t* rectangles = owner.get();
    if (rectangles->status == CAIRO_STATUS_SUCCESS && rectangles->num_rectangles <= 1) {
        // A list without rectangles means that the clip lets nothing through.
        if (rectangles->num_rectangles == 0) {
            clip.bounds = {};
        } else {
            const cairo_rectangle_t& r = rectangles->rectangles[0];
            DeviceRoundedRect device;
            CGRect user { { r.x, r.y }, { r.width, r.height } };
            // This helper and deviceBoundsOf read the cairo context alone, so they can be called
            // before the clip stack has its first record.
            if (uprightDeviceRect(user, 0, device)) {
                // A clip that covers the whole surface cuts nothing and is not recorded as a
                // shape; deferClear counts on an empty list here.
                if (device.left > surface.x || device.top > surface.y || device.right < surface.maxX() || device.bottom < surface.maxY())
                    clip.shapes.push_back(device);
            } else {
                clip.exact = false;
            }
            clip.bounds = clip.bounds.intersection(deviceBoundsOf(user));
        }
    } else {
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        clip.exact = false;
        clip.bounds = clip.bounds.intersection(deviceBoundsOf({ { x1, y1 }, { x2 - x1, y2 - y1 } }));
    }
    m_clips.push_back(std::move(clip));
}

// A shared edge is no overlap. drawKeptPicture asks this to decide whether a picture is worth
// keeping the first time it is drawn.
bool RenderState::readByBackdrop(const IntRect& rect) const
{
    if (!m_backdropReads)
        return false;
    return std::any_of(
        m_backdropReads->begin(), m_backdropReads->end(), [&](const IntRect& read) { return !read.intersection(rect).isEmpty(); });
}

// The copied record takes the clips that follow, and restore drops it together with cairo's state.
void RenderState::save()
{
    cairo_save(m_cairo);
    m_clips.push_back(m_clips.back());
}

void RenderState::restore()
{
    cairo_restore(m_cairo);
    // The bottom record stays, so the stack is not emptied by one restore too many.
    if (m_clips.size() > 1)
        m_clips.pop_back();
}

// Takes all four corners through the transform, because under a turn any of them can be the
// outermost. A 10 by 10 square at the origin turned by 45 degrees spans -7.07 to 7.07 across and 0
// to 14.14 down, which gives { -8, 0, 16, 15 }.
IntRect RenderState::deviceBoundsOf(const CGRect& user) const
{
    CGRect rect = CGRectStandardize(user);
    if (CGRectIsNull(rect))
        return {};
    double xs[4] = { rect.origin.x, rect.origin.x + rect.size.width, rect.origin.x, rect.origin.x + rect.size.width };
    double ys[4] = { rect.origin.y, rect.origin.y, rect.origin.y + rect.size.height, rect.origin.y + rect.size.height };
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(m_cairo, &xs[i], &ys[i]);
        left = std::min(left, xs[i]);
        right = std::max(right, xs[i]);
        top = std::min(top, ys[i]);
        bottom = std::max(bottom, ys[i]);
    }
    return boundsOfDeviceBox(left, top, right, bottom);
}

// Accepts quarter turns and mirrorings, but needs equal scales on both axes, as one radius has to
// describe the corner; scales of 2 and 3 are refused even for a radius of 0. At a scale of 3, an
// edge at 10 lands on 30 and a radius of 4 becomes 12. `rect` may have been written even when the
// result is false.
bool RenderState::uprightDeviceRect(const CGRect& user, double radius, DeviceRoundedRect& rect) const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo, &m);
    double scaleX, scaleY;
    if (m.xy == 0 && m.yx == 0) {
        scaleX = std::abs(m.xx);
        scaleY = std::abs(m.yy);
    } else if (m.xx == 0 && m.yy == 0) {
        scaleX = std::abs(m.yx);
        scaleY = std::abs(m.xy);
    } else {
        return false;
    }
    if (std::abs(scaleX - scaleY) > 1e-9 * std::max(scaleX, scaleY))
        return false;
    CGRect r = CGRectStandardize(user);
    double x1 = r.origin.x, y1 = r.origin.y, x2 = r.origin.x + r.size.width, y2 = r.origin.y + r.size.height;
    cairo_user_to_device(m_cairo, &x1, &y1);
    cairo_user_to_device(m_cairo, &x2, &y2);
    // A mirroring or a turn can swap the corners, so the edges are sorted again.
    rect = { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), effectiveCornerRadius(r, radius) * scaleX };
    return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) && std::isfinite(rect.bottom);
}

double RenderState::deviceScale() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo, &m);
    // The square root of the area's scale: a turn does not change it, and scales of 2 and 8 give
    // 4.
    return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
}

IntRect RenderState::wholeDevicePixelsOf(const CGRect& user) const
{
    DeviceRoundedRect device;
    if (!uprightDeviceRect(CGRectStandardize(user), 0, device))
        return {};
    int left = static_cast<int>(std::ceil(device.left));
    int top = static_cast<int>(std::ceil(device.top));
    int right = static_cast<int>(std::floor(device.right));
    int bottom = static_cast<int>(std::floor(device.bottom));
    if (right <= left || bottom <= top)
        return {};
    return { left, top, right - left, bottom - top };
}

// Narrows the clip until the matching restore. A shape that is not upright marks the record
// inexact, after which passesWhole refuses everything and drawing falls back to cairo.
void RenderState::clipToRoundedRect(const CGRect& rect, double radius)
{
    ClipRecord& clip = m_clips.back();
    DeviceRoundedRect device;
    if (uprightDeviceRect(rect, radius, device))
        clip.shapes.push_back(device);
    else
        clip.exact = false;
    clip.bounds = clip.bounds.intersection(deviceBoundsOf(rect));
    // cairo_clip takes the whole current path, so a leftover one would widen the clip.
    cairo_new_path(m_cairo);
    addRoundedRectPath(m_cairo, rect, radius);
    cairo_clip(m_cairo);
}

void RenderState::clipToDeviceBoundsOf(const CGRect& rect)
{
    IntRect device = deviceBoundsOf(rect).intersection(clip().bounds);
    // Just the bounds shrink and no shape is added, which is why passesWhole must be asked about
    // rectangles inside them.
    m_clips.back().bounds = device;
    // The path is not part of what cairo saves, so the rectangle laid out in device pixels
    // outlives the restore, while the layer's transform comes back.
    cairo_save(m_cairo);
    cairo_identity_matrix(m_cairo);
    cairo_new_path(m_cairo);
    cairo_rectangle(m_cairo, device.x, device.y, device.width, device.height);
    cairo_restore(m_cairo);
    cairo_clip(m_cairo);
}

// Flushes first, as what waits belongs under the group, and the defer methods refuse while a group
// is open. `alpha` is not applied yet: the same value has to be given again when the group ends.
void RenderState::beginGroup(double alpha)
{
    flushPending();
    double outer = m_groups.empty() ? 1 : m_groups.back().alpha;
    cairo_push_group(m_cairo);
    // Holds the product of the open groups' alphas: 0.5 inside 0.8 is recorded as 0.4.
    m_groups.push_back({ cairo_get_group_target(m_cairo), outer * alpha });
    m_clips.push_back(m_clips.back());
}

// `alpha` is this group's own and not the product, since an outer group applies its alpha when it
// is painted itself.
void RenderState::endGroup(double alpha)
{
    forgetKnownPixels();
    // Taken off before painting, because paintGroupDirectly refuses while a group is open.
    m_groups.pop_back();
    if (m_clips.size() > 1)
        m_clips.pop_back();
    PatternHandle group(cairo_pop_group(m_cairo));
    if (paintGroupDirectly(group.get(), alpha))
        return;
    flushPending();
    cairo_set_source(m_cairo, group.get());
    cairo_paint_with_alpha(m_cairo, alpha);
}

// The returned group holds its pixels without `alpha`, which is applied in painting, so a later
// frame can paint it again at another opacity.
PatternHandle RenderState::endGroupKeeping(double alpha)
{
    m_groups.pop_back();
    if (m_clips.size() > 1)
        m_clips.pop_back();
    PatternHandle group(cairo_pop_group(m_cairo));
    paintKeptGroup(group.get(), alpha);
    return group;
}

void RenderState::paintKeptGroup(cairo_pattern_t* group, double alpha)
{
    forgetKnownPixels();
    if (paintGroupDirectly(group, alpha))
        return;
    // A refusal by paintGroupDirectly leaves the waiting clear or copy untouched, and it has to
    // reach the frame before cairo paints over it.
    flushPending();
    cairo_set_source(m_cairo, group);
    cairo_paint_with_alpha(m_cairo, alpha);
}

// When this returns false nothing has been drawn or taken, and the caller paints the group through
// cairo instead.
bool RenderState::paintGroupDirectly(cairo_pattern_t* group, double alpha)
{
    // Only into the frame itself, through a clip that lets every pixel of what is painted
    // through whole, with the operator groups are painted with.
    if (!m_groups.empty() || cairo_get_group_target(m_cairo) != m_base || cairo_get_operator(m_cairo) != CAIRO_OPERATOR_OVER)
        return false;
    const ClipRecord& record = clip();
    IntRect region = withinDamage(record.bounds);
    if (!record.passesWhole(region))
        return false;
    // A group's pixels lie on the device pixels it was drawn over.
    PixelView source;
    cairo_surface_t* surface = nullptr;
    int originX = 0, originY = 0;
    if (!onDevicePixels(m_cairo, group, source, surface, originX, originY) || source.opaque)
        return false;
    PixelView dest = PixelView::of(m_base);
    if (!dest.data)
        return false;
    // Cut to both buffers, so that the row loop stays inside their memory.
    region = region.intersection({ originX, originY, source.width, source.height }).intersection(dest.bounds());
    // What waits to be copied under the group (a backdrop's kept pixels behind a fading card)
    // is made a row at a time with the group: where the group covers it, the group is painted
    // over the kept pixels as they are read, and the frame is written once.
    PendingCopy copy = takePendingCopy();
    // With the copy taken out, this writes a waiting clear, which the group must be blended over.
    flushPending();
    int top = region.y, bottom = region.maxY();
    if (copy) {
        // The rows run over both areas: a group on rows 10 to 50 and a copy on 0 to 30 give 0 to
        // 50. An empty region sits at row 0 and would stretch the range, so it is left out.
        top = region.isEmpty() ? copy.region.y : std::min(top, copy.region.y);
        bottom = region.isEmpty() ? copy.region.maxY() : std::max(bottom, copy.region.maxY());
    }
    for (int y = top; y < bottom; ++y) {
        IntRect painted = y >= region.y && y < region.maxY() ? IntRect { region.x, y, region.width, 1 } : IntRect {};
        IntRect copied
            = copy && y >= copy.region.y && y < copy.region.maxY() ? IntRect { copy.region.x, y, copy.region.width, 1 } : IntRect {};
        // With a copy on columns 0 to 100 and a group on 80 to 120, the copy alone fills 0 to 80,
        // both are made in one pass on 80 to 100, and the group is blended over the frame on 100
        // to 120.
        IntRect both = painted.intersection(copied);
        if (both.isEmpty()) {
            copy.copySpan(dest, y, copied.x, copied.maxX());
            paintOverAtAlpha(source, originX, originY, dest, painted, alpha);
            continue;
        }
        // Where the group lies over the copy, both are made in one pass; on either side, the
        // copy alone or the group painted over what the frame holds.
        copy.copySpan(dest, y, copied.x, both.x);
        copy.copySpan(dest, y, both.maxX(), copied.maxX());
        paintOverAtAlphaOnto(source, originX, originY, copy.pixels, copy.originX, copy.originY, dest, both, alpha);
        paintOverAtAlpha(source, originX, originY, dest, { painted.x, y, both.x - painted.x, 1 }, alpha);
        paintOverAtAlpha(source, originX, originY, dest, { both.maxX(), y, painted.maxX() - both.maxX(), 1 }, alpha);
    }
    // Cairo has to be told of pixels changed behind its back.
    if (copy)
        cairo_surface_mark_dirty_rectangle(m_base, copy.region.x, copy.region.y, copy.region.width, copy.region.height);
    if (!region.isEmpty())
        cairo_surface_mark_dirty_rectangle(m_base, region.x, region.y, region.width, region.height);
    ++m_paintedDirectly;
    return true;
}

void RenderState::PendingCopy::copyRow(const PixelView& dest, int y) const { copySpan(dest, y, region.x, region.maxX()); }

// Cuts the span to the copy's region and does nothing for an empty span or without a surface, so
// callers need not check. With an origin of (30, 50), frame pixel (35, 52) comes from the
// picture's pixel (5, 2).
void RenderState::PendingCopy::copySpan(const PixelView& dest, int y, int fromX, int toX) const
{
    fromX = std::max(fromX, region.x);
    toX = std::min(toX, region.maxX());
    if (!surface || y < region.y || y >= region.maxY() || fromX >= toX)
        return;
    std::memcpy(
        dest.row(y) + fromX, pixels.row(y - originY) + (fromX - originX), static_cast<std::size_t>(toX - fromX) * sizeof(std::uint32_t));
}

bool RenderState::deferClear(const IntRect& rect)
{
    // The clear is made pixel by pixel: only where cairo's clip is the damage rectangle alone.
    const ClipRecord& record = m_clips.front();
    PixelView dest = PixelView::of(m_base);
    if (!dest.data || !record.exact || !record.shapes.empty() || !(record.bounds == dest.bounds()) || !m_groups.empty())
        return false;
    // One clear can wait at a time, and earlier work has to land before it.
    flushPending();
    m_pendingClear = rect.intersection(dest.bounds());
    return true;
}

// Returns false without side effects when a plain copy would not equal painting the picture with
// the source operator; drawKeptPicture then does that through cairo.
bool RenderState::deferCopy(cairo_pattern_t* picture, const IntRect& reach)
{
    if (!m_groups.empty() || cairo_get_group_target(m_cairo) != m_base)
        return false;
    IntRect region = withinDamage(reach);
    if (!clip().passesWhole(region))
        return false;
    PixelView source;
    cairo_surface_t* surface = nullptr;
    int originX = 0, originY = 0;
    if (!onDevicePixels(m_cairo, picture, source, surface, originX, originY))
        return false;
    // The source operator clears where the picture has no pixels.
    IntRect placed { originX, originY, source.width, source.height };
    if (!(region.intersection(placed) == region))
        return false;
    return deferPixels(surface, originX, originY, region);
}

// The pixels are read when the copy is written, not now, so the surface must not be drawn into
// while it waits.
bool RenderState::deferPixels(cairo_surface_t* surface, int originX, int originY, const IntRect& region)
{
    if (!m_groups.empty() || cairo_get_group_target(m_cairo) != m_base)
        return false;
    PixelView source = PixelView::of(surface);
    PixelView dest = PixelView::of(m_base);
    // Bytes are copied as they are, which the source operator does too except from an opaque
    // surface into a frame with alpha (the alpha byte then reads as 255).
    IntRect placed { originX, originY, source.width, source.height };
    if (!source.data || !dest.data || (source.opaque && !dest.opaque) || !(region.intersection(placed) == region)
        || !(region.intersection(dest.bounds()) == region))
        return false;
    // An earlier copy is made first. A clear the copy covers whole is not needed; one it does
    // not cover is made now, so that a waiting copy never has a clear waiting before it.
    if (m_pendingCopy || !(m_pendingClear.intersection(region) == m_pendingClear))
        flushPending();
    // Either the flush has written the clear or the copy covers it whole: a clear of 100 by 100
    // under a copy of 200 by 200 from the same corner is dropped unwritten.
    m_pendingClear = {};
    if (region.isEmpty())
        return true;
    // A reference of its own keeps the surface alive even if its cache lets go of it before the
    // flush.
    m_pendingCopy.surface = SurfaceHandle(cairo_surface_reference(surface));
    m_pendingCopy.pixels = source;
    m_pendingCopy.originX = originX;
    m_pendingCopy.originY = originY;
    m_pendingCopy.region = region;
    return true;
}

// Cheap when nothing waits, so it can be called before any drawing into the frame.
void RenderState::flushPending()
{
    if (m_pendingClear.isEmpty() && !m_pendingCopy)
        return;
    PixelView dest = PixelView::of(m_base);
    if (!m_pendingClear.isEmpty()) {
        // `r` refers to the member itself, so the member is reset after its last use.
        const IntRect& r = m_pendingClear;
        for (int y = r.y; y < r.maxY(); ++y)
            std::memset(dest.row(y) + r.x, 0, static_cast<std::size_t>(r.width) * sizeof(std::uint32_t));
        cairo_surface_mark_dirty_rectangle(m_base, r.x, r.y, r.width, r.height);
        m_pendingClear = {};
    }
    if (m_pendingCopy) {
        const IntRect& r = m_pendingCopy.region;
        for (int y = r.y; y < r.maxY(); ++y)
            m_pendingCopy.copyRow(dest, y);
        cairo_surface_mark_dirty_rectangle(m_base, r.x, r.y, r.width, r.height);
        m_pendingCopy = {};
    }
}

// The caller takes over the duty to write the copy, as a later flush no longer knows of it.
RenderState::PendingCopy RenderState::takePendingCopy()
{
    PendingCopy copy = std::move(m_pendingCopy);
    // Moving leaves plain fields such as the region as they were, so they are reset explicitly.
    m_pendingCopy = {};
    return copy;
}

}
