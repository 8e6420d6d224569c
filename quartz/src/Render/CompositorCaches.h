#pragma once

// Everything one compositor keeps between frames, under its one budget: the painters reach
// these through the render state, never through anything shared by the process. Each member
// cache gives up its least recently used entries once the bytes of all of them together pass
// the budget; the end of a frame trims them all back under it. A painter about to make a large
// surface to keep first makes room for it among the entries no painter used in the frame.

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
        budget.setRoomMaker([this](std::size_t bytes) { makeRoom(bytes); });
    }
    CompositorCaches(const CompositorCaches&) = delete;
    CompositorCaches& operator=(const CompositorCaches&) = delete;

    // Gives up entries unused in this frame, in the order the end of a frame trims them, until
    // a surface of that many bytes fits under the budget or none is left to give up. The kept
    // backdrops stay: the damage of the frame counted on them.
    void makeRoom(std::size_t bytes)
    {
        shapes.trimUnused(bytes);
        images.trimUnused(bytes);
        blurs.trimUnused(bytes);
        shadows.trimUnused(bytes);
        groups.trimUnused(bytes);
    }

    // Called once a frame is drawn: the lines of text not read in it go, and the rest as below.
    void endFrame()
    {
        lines.endFrame();
        endFrameDrawingNothing();
    }

    // Called once a frame that read nothing is over (nothing changed since the frame before,
    // which drew nothing either), and at the end of every other frame: the groups of layers no
    // longer drawn go, and then whatever is least recently used goes while the caches are over
    // the budget, the cheapest to make again first. The kept lines of text stay.
    void endFrameDrawingNothing()
    {
        groups.endFrame();
        shapes.trim();
        images.trim();
        blurs.trim();
        shadows.trim();
        groups.trim();
        budget.nextFrame();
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
