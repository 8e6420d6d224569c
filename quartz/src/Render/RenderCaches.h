#pragma once

// What the renderer keeps between frames (shadow masks, shape masks, resampled images) holds
// cairo surfaces. At exit they are released before cairo's own static data is reset, which is
// only safe once no cairo object is left.

namespace quartz::render {

void releaseRenderCaches();

}
