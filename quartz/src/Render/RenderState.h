#pragma once

// The renderer's state while it walks a tree: the cairo context, and beside cairo's own state
// what cairo cannot be asked cheaply: the clip as a list of upright rounded rectangles in
// device pixels (for compositing blurred backdrops straight into the destination), and the
// groups that translucent layers are being drawn into (for finding what lies behind a
// backdrop inside one). Both are saved and restored together with cairo's state.

#include "../CairoHandles.h"
#include "DeviceClip.h"
#include "Pixels.h"

#include <quartz/CALayer.h>
#include <quartz/Geometry.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace quartz::render {

struct ClipRecord {
    // The device pixels the clip may let through.
    IntRect bounds;
    // Whether the shapes describe the clip exactly; false once something was clipped under a
    // turned or skewed transform.
    bool exact { true };
    std::vector<DeviceRoundedRect> shapes;
};

struct GroupRecord {
    cairo_surface_t* surface { nullptr };
    // The alpha the group will be painted with, times that of the groups around it.
    double alpha { 1 };
};

struct CompositorCaches;

class RenderState {
public:
    RenderState(cairo_t*, CompositorCaches&);

    cairo_t* cairo() const { return m_cairo; }
    // The caches of the compositor drawing this frame.
    CompositorCaches& caches() const { return m_caches; }
    // The surface the context draws into, outside any group.
    cairo_surface_t* baseSurface() const { return m_base; }

    void save();
    void restore();

    // Narrows the clip to the rounded rectangle, in the current user coordinates.
    void clipToRoundedRect(const CGRect&, double radius);
    // Narrows the clip to the device pixels of the rectangle, in user coordinates.
    void clipToDeviceBoundsOf(const CGRect&);

    const ClipRecord& clip() const { return m_clips.back(); }

    // Starts and ends a group for a translucent subtree; the end paints it with its alpha.
    void beginGroup(double alpha);
    void endGroup(double alpha);
    // Ends the group as endGroup does and hands over the group, to be painted again later.
    PatternHandle endGroupKeeping(double alpha);
    // Paints a group kept from an earlier drawing at the alpha, as endGroup paints a new one.
    void paintKeptGroup(cairo_pattern_t*, double alpha);
    const std::vector<GroupRecord>& groups() const { return m_groups; }

    // What the destination is known to hold: under `rect`, the pixels that a kept picture with
    // that signature painted there, with nothing drawn since. A backdrop over them may use again
    // the blur it made of the same pixels.
    struct KnownPixels {
        bool valid { false };
        IntRect rect;
        std::uint64_t signature { 0 };
    };
    const KnownPixels& knownPixels() const { return m_known; }
    void setKnownPixels(const IntRect& rect, std::uint64_t signature) { m_known = { true, rect, signature }; }
    // Anything drawn into the destination makes what it holds unknown again.
    void forgetKnownPixels() { m_known.valid = false; }

    // Whether a subtree is being drawn into a picture to keep; the layers inside it are then
    // not kept apart as well.
    bool keepingPicture() const { return m_keepingPicture; }
    void setKeepingPicture(bool keeping) { m_keepingPicture = keeping; }

    // The device pixels this pass of the frame draws: a frame that draws only what changed
    // clips the context to each damaged rectangle in turn, and whatever the painters write
    // themselves stays inside it. The clip above does not include it, so that every decision
    // made from the clip (kept groups, pictures, blurs) is that of a full redraw.
    void limitToDamage(const IntRect& damage)
    {
        m_damage = damage;
        m_limited = true;
    }
    bool limitedToDamage() const { return m_limited; }
    const IntRect& damage() const { return m_damage; }
    // The part of the device rectangle this pass draws.
    IntRect withinDamage(const IntRect& rect) const { return m_limited ? rect.intersection(m_damage) : rect; }
    // Whether this pass draws every pixel of the rectangle: only then may what is drawn there
    // be kept for later frames.
    bool drawsWhole(const IntRect& rect) const
    {
        return !m_limited
            || (rect.x >= m_damage.x && rect.y >= m_damage.y && rect.maxX() <= m_damage.maxX() && rect.maxY() <= m_damage.maxY());
    }

    // While a backdrop whose kept pixels cover the whole damage is still to come, nothing drawn
    // before it would show: the layers before it are passed over until it fills the damage.
    void skipUntil(const CALayer* backdrop) { m_skipUntil = backdrop; }
    bool skipping() const { return m_skipUntil != nullptr; }
    const CALayer* skippingUntil() const { return m_skipUntil; }
    void endSkipping() { m_skipUntil = nullptr; }

    // The device pixels the user rectangle touches (not clipped).
    IntRect deviceBoundsOf(const CGRect&) const;
    // Whether the current transform maps rectangles to upright rectangles with the same scale
    // across and down (turns by quarter turns aside); if so, `rect` receives the user rectangle
    // with its corner radius in device pixels.
    bool uprightDeviceRect(const CGRect& user, double radius, DeviceRoundedRect& rect) const;
    // Device pixels per point along the current transform (the square root of its area scale).
    double deviceScale() const;
    // The device pixels that the user rectangle covers whole in the current transform (its edges
    // are blended); empty when the transform turns or skews it.
    IntRect wholeDevicePixelsOf(const CGRect&) const;

private:
    cairo_t* m_cairo;
    CompositorCaches& m_caches;
    cairo_surface_t* m_base;
    std::vector<ClipRecord> m_clips;
    std::vector<GroupRecord> m_groups;
    bool m_keepingPicture { false };
    KnownPixels m_known;
    IntRect m_damage;
    bool m_limited { false };
    const CALayer* m_skipUntil { nullptr };
};

}
