#include "RenderState.h"

#include "../CairoHandles.h"
#include "LayerPainting.h"

#include <algorithm>
#include <cmath>

namespace quartz::render {

namespace {

    IntRect boundsOfDeviceBox(double left, double top, double right, double bottom)
    {
        // Far outside any surface; keeps the conversion to int defined.
        constexpr double limit = 1 << 24;
        left = std::clamp(std::floor(left), -limit, limit);
        top = std::clamp(std::floor(top), -limit, limit);
        right = std::clamp(std::ceil(right), -limit, limit);
        bottom = std::clamp(std::ceil(bottom), -limit, limit);
        if (!(right > left) || !(bottom > top))
            return {};
        return { static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top) };
    }

}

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
        if (rectangles->num_rectangles == 0) {
            clip.bounds = {};
        } else {
            const cairo_rectangle_t& r = rectangles->rectangles[0];
            DeviceRoundedRect device;
            CGRect user { { r.x, r.y }, { r.width, r.height } };
            if (uprightDeviceRect(user, 0, device)) {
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

void RenderState::save()
{
    cairo_save(m_cairo);
    m_clips.push_back(m_clips.back());
}

void RenderState::restore()
{
    cairo_restore(m_cairo);
    if (m_clips.size() > 1)
        m_clips.pop_back();
}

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
    rect = { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), effectiveCornerRadius(r, radius) * scaleX };
    return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) && std::isfinite(rect.bottom);
}

double RenderState::deviceScale() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo, &m);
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

void RenderState::clipToRoundedRect(const CGRect& rect, double radius)
{
    ClipRecord& clip = m_clips.back();
    DeviceRoundedRect device;
    if (uprightDeviceRect(rect, radius, device))
        clip.shapes.push_back(device);
    else
        clip.exact = false;
    clip.bounds = clip.bounds.intersection(deviceBoundsOf(rect));
    cairo_new_path(m_cairo);
    addRoundedRectPath(m_cairo, rect, radius);
    cairo_clip(m_cairo);
}

void RenderState::clipToDeviceBoundsOf(const CGRect& rect)
{
    IntRect device = deviceBoundsOf(rect).intersection(clip().bounds);
    m_clips.back().bounds = device;
    cairo_save(m_cairo);
    cairo_identity_matrix(m_cairo);
    cairo_new_path(m_cairo);
    cairo_rectangle(m_cairo, device.x, device.y, device.width, device.height);
    cairo_restore(m_cairo);
    cairo_clip(m_cairo);
}

void RenderState::beginGroup(double alpha)
{
    double outer = m_groups.empty() ? 1 : m_groups.back().alpha;
    cairo_push_group(m_cairo);
    m_groups.push_back({ cairo_get_group_target(m_cairo), outer * alpha });
    m_clips.push_back(m_clips.back());
}

void RenderState::endGroup(double alpha)
{
    forgetKnownPixels();
    m_groups.pop_back();
    if (m_clips.size() > 1)
        m_clips.pop_back();
    cairo_pop_group_to_source(m_cairo);
    cairo_paint_with_alpha(m_cairo, alpha);
}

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
    cairo_set_source(m_cairo, group);
    cairo_paint_with_alpha(m_cairo, alpha);
}

}
