#pragma once

// Everything one compositor keeps between frames, under its one budget: the painters reach
// these through the render state, never through anything shared by the process. Each member
// cache gives up its least recently used entries once the bytes of all of them together pass
// the budget; the end of a frame trims them all back under it.

#include "BackdropPainter.h"
#include "GroupCache.h"
#include "RenderTree.h"
#include "ScaledImageCache.h"
#include "ShadowPainter.h"
#include "ShapeMasks.h"
#include "SurfaceCache.h"

#include <cstddef>

namespace quartz::render {

struct CompositorCaches {
    explicit CompositorCaches(std::size_t limit)
        : budget(limit)
    {
    }

    // Called once a frame is drawn: the groups of layers no longer drawn go, and then whatever
    // is least recently used goes while the caches are over the budget, the cheapest to make
    // again first.
    void endFrame()
    {
        lines.endFrame();
        groups.endFrame();
        shapes.trim();
        images.trim();
        blurs.trim();
        shadows.trim();
        groups.trim();
    }

    // Called once a frame that drew nothing and read nothing is over (nothing changed since
    // the frame before, which drew nothing either): kept groups age as in any frame that does
    // not draw them, and the kept lines of text stay, though none was read.
    void endFrameDrawingNothing()
    {
        groups.endFrame();
        shapes.trim();
        images.trim();
        blurs.trim();
        shadows.trim();
        groups.trim();
    }

    std::size_t bytes() const { return budget.bytes(); }

    // First, so that it outlives the caches that count their bytes in it.
    CacheBudget budget;
    ShadowMaskCache shadows { budget };
    ShapeMaskCache shapes { budget };
    ScaledImageCache images { budget };
    GroupCache groups { budget };
    BlurCache blurs { budget };
    KeptBackdrops backdrops { budget };
    // A few small layouts, outside the budget.
    TextLines lines;
};

}
