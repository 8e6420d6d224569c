#pragma once

// A compositor draws layer trees into one render target: the window's framebuffer, a frame
// writer's frames, or (a throwaway one) a snapshot or an icon. It owns every cache the drawing
// keeps between frames (shadow and shape masks, resampled images, the kept groups of fading
// layers and the pictures of still subtrees, blurs) under one budget, so that two targets never
// push each other's entries out or take each other's groups, and whatever it kept goes with it.
//
//     quartz::Compositor compositor;
//     Ref<CGContext> context = CGContext::create(framebuffer.get());
//     compositor.draw(window->layer(), context.get()); // every frame, into the same target
//
// Pitfall: a compositor must not outlive the text teardown at exit (it holds cairo surfaces);
// keep it in the object that owns the target.

#include <quartz/CALayer.h>
#include <quartz/Render/CGContext.h>

#include <cstddef>
#include <memory>

namespace quartz {

namespace render {
    struct CompositorCaches;
}

// What a compositor did so far, counted over its life.
struct CompositorStatistics {
    // Frames drawn.
    std::size_t frames { 0 };
    // Blurred shadow masks made, and copies of them moved by fractions of a pixel.
    std::size_t shadowMasksMade { 0 };
    std::size_t shadowCopiesMade { 0 };
    // Shape masks made and kept (masks of scaling shapes are made for one drawing and not kept).
    std::size_t shapeMasksKept { 0 };
    // Images resampled to another size and kept.
    std::size_t scaledCopiesMade { 0 };
    // Subtrees drawn into groups or pictures and kept (each one a subtree drawn anew).
    std::size_t groupsDrawn { 0 };
    // Backdrops whose pixels were reduced and blurred, not taken from a blur made before.
    std::size_t backdropsBlurred { 0 };
    // The bytes the caches hold now.
    std::size_t cacheBytes { 0 };
};

class Compositor {
public:
    // Enough for two full-screen pictures at scale 3, a card's group, and the masks and copies
    // of a screenful of controls.
    static constexpr std::size_t defaultBudget = 96u << 20;

    explicit Compositor(std::size_t budget = defaultBudget);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Draws the layer as renderLayerInContext does, over what the context holds. False when
    // nothing was drawn.
    bool draw(CALayer*, CGContext*);

    CompositorStatistics statistics() const;

    // The caches themselves, for the renderer.
    render::CompositorCaches& caches() { return *m_caches; }

private:
    std::unique_ptr<render::CompositorCaches> m_caches;
    std::size_t m_frames { 0 };
};

}
