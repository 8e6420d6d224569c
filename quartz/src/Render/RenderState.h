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

#include <cstddef>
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

    // Whether the clip lets every pixel of the rectangle through whole: then drawing there
    // pixel by pixel, past cairo, gives exactly what cairo would.
    bool passesWhole(const IntRect&) const;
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
    // How many groups were painted straight into the destination's pixels rather than by cairo.
    std::size_t groupsPaintedDirectly() const { return m_paintedDirectly; }

    // Writes into the frame that wait for the next drawing there, so that a painter that covers
    // them can make them as it goes: the clear of a damaged rectangle, and a copy of kept pixels
    // (a picture of the screen under the overlay, a backdrop's finished pixels). A copy over the
    // whole of a waiting clear leaves nothing of it to do. Every painter that draws into the
    // frame or reads it makes them first (flushPending); one that composites over a copy row by
    // row takes it instead (takePendingCopy: a backdrop compositing its kept blur, a group
    // painted at its alpha). Only the frame itself waits, never a group.
    struct PendingCopy {
        SurfaceHandle surface;
        PixelView pixels;
        // The device pixel of the surface's pixel (0, 0), and the device pixels copied.
        int originX { 0 };
        int originY { 0 };
        IntRect region;
        explicit operator bool() const { return surface != nullptr; }
        // Copies row y of the region into the destination; copySpan only its pixels from fromX
        // up to toX. Nothing outside the region, nothing when empty.
        void copyRow(const PixelView& dest, int y) const;
        void copySpan(const PixelView& dest, int y, int fromX, int toX) const;
    };
    // Clears the rectangle to what a new image holds (all zeros), when it is next drawn over;
    // false when that cannot wait (the context clips by itself).
    bool deferClear(const IntRect&);
    // Copies the kept picture over the pixels of `reach` that this pass draws, as cairo's source
    // operator would, when it is next drawn over; false when cairo must paint it now.
    bool deferCopy(cairo_pattern_t* picture, const IntRect& reach);
    // Copies the region's pixels from the surface, whose pixel (0, 0) lies at the device pixel
    // (originX, originY), byte for byte, when the region is next drawn over; false when that
    // cannot wait.
    bool deferPixels(cairo_surface_t*, int originX, int originY, const IntRect& region);
    void flushPending();
    // The copy still waiting, now the caller's to make (no clear ever waits before it); empty
    // when none waits.
    PendingCopy takePendingCopy();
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

    // The device pixels that the backdrops of the frame being drawn read, where it is drawn
    // from a record of it (none otherwise): a large subtree under one is kept as a picture the
    // first time it is drawn, so that the next frame finds it, and the blur made of it, ready.
    void setBackdropReads(const std::vector<IntRect>* reads) { m_backdropReads = reads; }
    bool readByBackdrop(const IntRect&) const;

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
    // Paints the group over the destination as cairo would, where that can be done pixel by
    // pixel, the copy waiting under it made in the same pass, row by row; false where cairo
    // must (see AlphaComposite.h), with what waits left waiting.
    bool paintGroupDirectly(cairo_pattern_t*, double alpha);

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
    std::size_t m_paintedDirectly { 0 };
    const std::vector<IntRect>* m_backdropReads { nullptr };
    IntRect m_pendingClear;
    PendingCopy m_pendingCopy;
};

}
