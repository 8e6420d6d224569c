#pragma once

// A compositor draws layer trees into one render target: the window's framebuffer, a frame
// writer's frames, or (a throwaway one) a snapshot or an icon. It owns every cache the drawing
// keeps between frames (shadow and shape masks, resampled images, the kept groups of fading
// layers and the pictures of still subtrees, blurs) under one budget, so that two targets never
// push each other's entries out or take each other's groups, and whatever it kept goes with it.
//
//     void showFrames(UIWindow* window, int frames)
//     {
//         quartz::Compositor compositor;
//         Ref<CGImage> framebuffer = CGImage::create(window->bounds().size, 3, true);
//         Ref<CGContext> context = CGContext::create(framebuffer.get());
//         for (int i = 0; i < frames; ++i) {
//             compositor.renderFrame(window->layer(), context.get()); // into the same target
//             for (CGRect rect : compositor.lastDamage())
//                 (void)rect; // the device pixels to show again
//         }
//     }
//
// renderFrame keeps the frame it drew: the next one compares the tree with the last one layer
// by layer and draws again only the damage, clipped to it, and gives the same pixels as
// drawing everything from nothing with empty caches. Once a frame drew nothing again, the
// frames after it that find the tree's change tracking still (see CALayer::generation) do not
// read it at all; the others take the subtrees that did not change from the frame before. It
// trusts that nothing else drew into the image since (it notices when something did, through
// the image's version, and draws whole).
//
// Pitfall: a compositor must not outlive the text teardown at exit (it holds cairo surfaces);
// keep it in the object that owns the target.

#include <quartz/CALayer.h>
#include <quartz/Render/CGContext.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace quartz {

namespace render {
    struct CompositorCaches;
    class FrameRecord;
}

// What a compositor did so far, counted over its life.
struct CompositorStatistics {
    // Frames drawn; of them, frames drawn whole (the first into an image, or one after
    // anything else drew into it), and the device pixels drawn again by all of them.
    std::size_t frames { 0 };
    std::size_t fullFrames { 0 };
    std::size_t damagedPixels { 0 };
    // Pictures of layers copied from the kept frame (copyFromLastFrame) instead of drawn.
    std::size_t framesCopied { 0 };
    // Frames that found nothing changed without reading the tree: the frame before drew
    // nothing again, and since then no layer's generation moved, nothing animated, no image
    // it draws changed its pixels and the appearance stayed (see CALayer::generation).
    std::size_t unchangedFrames { 0 };
    // Blurred shadow masks made, and copies of them moved by fractions of a pixel.
    std::size_t shadowMasksMade { 0 };
    std::size_t shadowCopiesMade { 0 };
    // Shape masks made and kept (masks of scaling shapes are made for one drawing and not kept).
    std::size_t shapeMasksKept { 0 };
    // Images resampled to another size and kept.
    std::size_t scaledCopiesMade { 0 };
    // Subtrees drawn into groups or pictures and kept (each one a subtree drawn anew).
    std::size_t groupsDrawn { 0 };
    // Backdrops whose pixels were reduced and blurred, not taken from a blur made before, and
    // backdrops filled from their kept finished pixels.
    std::size_t backdropsBlurred { 0 };
    std::size_t backdropsReused { 0 };
    // The bytes the caches hold now, and the most they held at once.
    std::size_t cacheBytes { 0 };
    std::size_t peakCacheBytes { 0 };
};

class Compositor {
public:
    // Enough for two full-screen pictures at scale 3, a card's group, and the masks and copies
    // of a screenful of controls: the window's frames through a swipe keep about 30 MiB in use
    // (below 28 MiB the card's cross-fade and the tracking draw their groups anew every frame).
    // More only holds what no frame draws again, in the memory the phone shares with everything.
    static constexpr std::size_t defaultBudget = 40u << 20;

    explicit Compositor(std::size_t budget = defaultBudget);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Draws the layer as renderLayerInContext does, over what the context holds. False when
    // nothing was drawn.
    bool draw(CALayer*, CGContext*);

    // Draws the frame of the layer into the context's image, which it keeps: only what changed
    // since the last frame is drawn again (everything, the first time). The context's current
    // transform places the layer's bounds, as for draw(); the damage is cleared to what a new
    // image holds before it is drawn. False when the layer draws nothing (the image is then
    // cleared where it drew before).
    bool renderFrame(CALayer*, CGContext*);
    // The device rectangles the last renderFrame drew again, none overlapping another; empty
    // when nothing changed.
    const std::vector<CGRect>& lastDamage() const { return m_lastDamage; }
    // Forgets the kept frame: the next one is drawn whole.
    void invalidate();

    // Draws the layer as draw() does, by copying the last frame, when that holds exactly the
    // pixels drawing it would give: an image of the frame's size, and in the frame the same
    // layers drawn the same way (same drawing, transform, scale, alpha and clip) from one that
    // paints all of it opaque, with nothing over them. A view on screen that has not changed
    // since the frame is taken this way. False, with nothing drawn, otherwise.
    bool copyFromLastFrame(CALayer*, CGContext*);

    CompositorStatistics statistics() const;

private:
    struct Frame;
    void endFrame(const render::FrameRecord*);

    std::unique_ptr<render::CompositorCaches> m_caches;
    std::unique_ptr<Frame> m_frame;
    CompositorStatistics m_statistics;
    std::vector<CGRect> m_lastDamage;
};

}
