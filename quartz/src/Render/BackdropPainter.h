#pragma once

// Backdrop layers: what has been drawn behind the layer so far, inside its rectangle, blurred
// by the blur pipeline, its saturation and tint applied at the reduced size, and composited
// back in the layer's rounded bounds.
//
// Where the transform is upright and nothing is being drawn into a group, the result is
// written straight into the destination's pixels as it is stretched back, clipped by the
// renderer's own record of the clip; elsewhere it goes through a buffer the size of the
// layer and cairo's clip. Either way no blur runs at full resolution.
//
// Over pixels the renderer knows (a kept picture copied there, nothing drawn since), the
// reduced, blurred and tinted image a backdrop made of the same pixels before is used again:
// only its stretching back into the destination is done every time.
//
// A compositor that keeps its frame keeps, for a backdrop drawn straight into it the same as in
// the frame before, its finished pixels at full size: while nothing it samples changes, damage
// over it is filled from them instead of blurring again (see FrameDamage.h).

#include "Blur.h"
#include "RenderState.h"
#include "RenderTree.h"
#include "SurfaceCache.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace quartz::render {

void paintBackdrop(RenderState&, const RenderNode&, double alpha);

inline std::size_t lowResBytes(const LowResImage& image) { return image.pixels.size() * sizeof(std::uint32_t); }

// The blurs made over known pixels, by what they were made from: the signature of the picture
// under them, the area read and every setting of the blur.
// The finished pixels of backdrops, by layer: what the frame held over the backdrop's region
// once it was drawn. Decided on at the start of a frame and never given up during it, so that a
// backdrop the damage counted on finds them; the end of the frame gives up those of layers no
// longer drawn, and all of them while the compositor is over its budget.
class KeptBackdrops {
public:
    explicit KeptBackdrops(CacheBudget& budget)
        : m_budget(budget)
    {
    }
    KeptBackdrops(const KeptBackdrops&) = delete;
    KeptBackdrops& operator=(const KeptBackdrops&) = delete;
    ~KeptBackdrops() { clear(); }

    // Whether pixels are kept for the layer's backdrop over exactly that region.
    bool has(const CALayer*, const IntRect& region) const;
    // Starts a frame: which backdrops may be filled from their kept pixels, and which are worth
    // keeping once drawn (not those changing from frame to frame).
    void beginFrame(std::unordered_set<const CALayer*> reused, std::unordered_set<const CALayer*> worth);
    // The kept pixels the backdrop is to be filled from in this frame; null when it is drawn.
    cairo_surface_t* reusable(const CALayer*, const IntRect& region) const;
    bool worthKeeping(const CALayer* layer) const { return m_worth.count(layer) > 0; }
    void keep(const CALayer*, const IntRect& region, SurfaceHandle pixels);
    void forget(const CALayer*);
    // Ends the frame: `drawn` tells whether a layer was drawn in it.
    template<typename Drawn> void endFrame(Drawn drawn)
    {
        std::erase_if(m_kept, [&](auto& entry) {
            if (drawn(entry.first) && !m_budget.over())
                return false;
            m_budget.remove(surfaceBytes(entry.second.pixels));
            return true;
        });
        m_reused.clear();
        m_worth.clear();
    }
    void clear();

    // How many times a backdrop was filled from its kept pixels.
    std::size_t reuses() const { return m_reuses; }
    void countReuse() { ++m_reuses; }

private:
    struct Kept {
        IntRect region;
        SurfaceHandle pixels;
    };
    CacheBudget& m_budget;
    std::unordered_map<const CALayer*, Kept> m_kept;
    std::unordered_set<const CALayer*> m_reused;
    std::unordered_set<const CALayer*> m_worth;
    std::size_t m_reuses { 0 };
};

struct BlurCache : SurfaceCache<std::uint64_t, LowResImage, &lowResBytes> {
    using SurfaceCache::SurfaceCache;
    // How many times a backdrop's pixels were reduced and blurred (not taken from a blur made
    // before).
    std::size_t blurred { 0 };
};

}
