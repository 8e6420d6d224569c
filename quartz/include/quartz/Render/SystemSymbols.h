#pragma once

// The system symbols: vector glyphs of our own, drawn by the renderer as templates in the tint
// colour, fitted to the layer that shows them (see CALayerProperties::contentsSymbol).
//
//   "xmark"                       two crossing strokes
//   "arrow.left"                  a shaft with a chevron head pointing left
//   "magnifyingglass"             a ring with a handle to the lower right
//   "square.stack.3d.down.right"  three rounded squares receding down and to the right,
//                                 the front one filled
//
// Each glyph fills a square box; strokes are about a ninth of the box wide, with round caps.

#include <string_view>
#include <vector>

namespace quartz {

const std::vector<std::string_view>& systemSymbolNames();
bool isSystemSymbol(std::string_view name);

}
