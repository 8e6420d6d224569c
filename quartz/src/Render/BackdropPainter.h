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
//
// For a backdrop inside a translucent group it keeps the tinted blur at full size instead, before
// the layer's shape and alpha: while nothing it samples changes, the group's alpha may change
// from frame to frame (a router fading in) and the kept blur is only composited again.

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
// under them, the area read and every setting of the blur (BlurCache, below).
//
// What a compositor keeps of its backdrops between frames, by layer, in two kinds: the finished
// pixels, what the frame held over the backdrop's region once it was drawn straight into it; and
// the blur, its tinted pixels at full size before the layer's shape and alpha, which stand for
// the backdrop drawn at another alpha or inside a translucent group. Decided on at the start of
// a frame and never given up during it, so that a backdrop the damage counted on finds them;
// the end of the frame gives up those of layers no longer drawn, those neither used nor made in
// the frame, the blur of a layer its finished pixels stood for, and all of them while the
// compositor is over its budget.
class KeptBackdrops {
public:
    enum class Kind { Finished, Blur };

    explicit KeptBackdrops(CacheBudget& budget)
        : m_budget(budget)
    {
    }
    KeptBackdrops(const KeptBackdrops&) = delete;
    KeptBackdrops& operator=(const KeptBackdrops&) = delete;
    ~KeptBackdrops() { clear(); }

    // Whether pixels of the kind are kept for the layer's backdrop over exactly that region.
    bool has(const CALayer*, const IntRect& region, Kind) const;
    // Starts a frame: which backdrops may be drawn from their kept pixels of each kind, and
    // which are worth keeping once drawn (not those changing from frame to frame).
    struct Plan {
        std::unordered_set<const CALayer*> reusedFinished, reusedBlurs;
        std::unordered_set<const CALayer*> worthFinished, worthBlur;

        std::unordered_set<const CALayer*>& reused(Kind kind) { return kind == Kind::Finished ? reusedFinished : reusedBlurs; }
        const std::unordered_set<const CALayer*>& reused(Kind kind) const { return kind == Kind::Finished ? reusedFinished : reusedBlurs; }
        std::unordered_set<const CALayer*>& worth(Kind kind) { return kind == Kind::Finished ? worthFinished : worthBlur; }
        const std::unordered_set<const CALayer*>& worth(Kind kind) const { return kind == Kind::Finished ? worthFinished : worthBlur; }
    };
    void beginFrame(Plan plan) { m_plan = std::move(plan); }
    // The kept pixels of the kind the backdrop is to be drawn from in this frame; null when it
    // is blurred.
    cairo_surface_t* reusable(const CALayer*, const IntRect& region, Kind) const;
    bool worthKeeping(const CALayer* layer, Kind kind) const { return m_plan.worth(kind).count(layer) > 0; }
    void keep(const CALayer*, const IntRect& region, SurfaceHandle pixels, Kind);
    void forget(const CALayer*, Kind);
    // Ends the frame: `drawn` tells whether a layer was drawn in it.
    template<typename Drawn> void endFrame(Drawn drawn)
    {
        for (Kind kind : { Kind::Finished, Kind::Blur }) {
            std::erase_if(m_kept[index(kind)], [&](auto& entry) {
                const CALayer* layer = entry.first;
                // Pixels neither used nor made again in this frame may be out of date: the
                // backdrop may have been passed over (hidden, or drawn at no alpha) while what
                // it reads changed.
                bool current = m_plan.reused(kind).count(layer) || m_made[index(kind)].count(layer);
                // Once the finished pixels stand for a backdrop, its blur waits only for the
                // next change of alpha, which may be far off: it is made again then.
                bool spare = kind == Kind::Blur && m_plan.reusedFinished.count(layer);
                if (current && !spare && drawn(layer) && !m_budget.over())
                    return false;
                m_budget.remove(surfaceBytes(entry.second.pixels));
                return true;
            });
            m_made[index(kind)].clear();
        }
        m_plan = {};
    }
    void clear();

    // How many times a backdrop was drawn from its kept pixels.
    std::size_t reuses() const { return m_reuses; }
    void countReuse() { ++m_reuses; }

private:
    struct Kept {
        IntRect region;
        SurfaceHandle pixels;
    };
    static std::size_t index(Kind kind) { return kind == Kind::Finished ? 0 : 1; }
    CacheBudget& m_budget;
    std::unordered_map<const CALayer*, Kept> m_kept[2];
    // The layers whose pixels of each kind were kept in this frame.
    std::unordered_set<const CALayer*> m_made[2];
    Plan m_plan;
    std::size_t m_reuses { 0 };
};

struct BlurCache : SurfaceCache<std::uint64_t, LowResImage, &lowResBytes> {
    using SurfaceCache::SurfaceCache;
    // How many times a backdrop's pixels were reduced and blurred (not taken from a blur made
    // before).
    std::size_t blurred { 0 };
};

}
