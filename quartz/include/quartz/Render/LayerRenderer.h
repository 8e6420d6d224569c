#pragma once

// The renderer: draws a layer tree as it looks at the clock's current time (every layer's
// presentation values) into a drawing context or a new image.
//
//     Ref<CGImage> picture(UIWindow* window)
//     {
//         return quartz::renderLayerToImage(window->layer(), 3, true);
//     }
//
//     void drawCard(CALayer* card, CGImage* image)
//     {
//         Ref<CGContext> context = CGContext::create(image);
//         context->translateCTM(16, 16);
//         quartz::renderLayerInContext(card, context.get()); // the card's bounds origin lands at (16, 16)
//     }
//
// What is drawn, for each layer back to front: its shadow, a backdrop layer's blurred
// backdrop, its background (rounded by the corner radius), its contents (an image fitted by
// the contents gravity, or a system symbol, either one tinted when the layer has a contents
// tint colour), a text layer's text or a shape layer's path, then its sublayers in order.
// Masking to bounds clips the layer's shadow, contents and sublayers to its rounded bounds. A
// layer below full opacity is drawn with its subtree as one group; layers that are hidden, at
// opacity 0, or transformed to nothing (a scale of 0) are skipped with their subtrees.
//
// The layer's own position and transform place it in its superlayer, so they do not apply to
// the layer that is drawn: it is drawn in its own coordinate space, its bounds where they are
// in the context's current coordinates. Its opacity and everything else apply.

#include <quartz/CALayer.h>
#include <quartz/Render/CGContext.h>
#include <quartz/Render/Compositor.h>

namespace quartz {

// Whether anything was drawn: false for a null layer or context, and for a layer that is
// hidden, fully transparent or of no size. Drawn by a compositor of its own, which keeps
// nothing afterwards: a target drawn again and again has a Compositor (Compositor.h).
bool renderLayerInContext(CALayer*, CGContext*);

// A new image of the layer's bounds size at the scale, with the layer drawn in it. An opaque
// image starts black. Null for a null layer or an image that cannot be made.
Ref<CGImage> renderLayerToImage(CALayer*, double scale, bool opaque = false);
// The same, drawn by the compositor, with what it kept from the frames before.
Ref<CGImage> renderLayerToImage(Compositor&, CALayer*, double scale, bool opaque = false);

}
