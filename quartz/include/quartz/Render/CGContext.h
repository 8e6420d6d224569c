#pragma once

// A drawing context on an image, as the platform's bitmap contexts are: coordinates in points
// with the origin at the image's top-left corner and y pointing down, mapped onto the image's
// pixels by its scale. The view toolkit's image contexts are these, and the renderer draws
// layer trees into them (LayerRenderer.h).
//
//     Ref<CGImage> image = CGImage::create(CGSizeMake(100, 50), 3);
//     Ref<CGContext> context = CGContext::create(image.get());
//     context->translateCTM(10, 0);
//     context->fillRect(CGRectMake(0, 0, 20, 20), CGColorCreateSRGB(1, 0, 0, 1).get()); // pixels 30...90 across
//     Ref<CGImage> copy = context->makeImage();             // the pixels so far, kept apart
//
// The context draws into the image itself: whoever holds the image sees the drawing. Take an
// image with makeImage() to keep what is drawn at a moment.
//
// Pitfall: the current transform (the CTM) cannot be made singular. A concatenation that would
// leave it with no inverse (a scale by 0) is refused and leaves the CTM as it was; whoever asks
// to draw at scale 0 gets nothing drawn instead.

#include <quartz/AffineTransform.h>
#include <quartz/CGColor.h>
#include <quartz/Image.h>

#include <memory>
#include <vector>

struct _cairo;
class CGContext;

namespace quartz {
_cairo* cairoOf(const CGContext&);
_cairo* cairoForReading(const CGContext&);
}

class CGContext final : public Object {
public:
    static Class staticClass();

    // A context on the image, which it keeps alive. Null for a null image.
    static Ref<CGContext> create(CGImage*);

    ~CGContext() override;

    CGImage* image() const { return m_image.get(); }
    // The image's size in points and its scale.
    CGSize size() const;
    double scale() const;

    // The current transform, from the context's user points to the image's points.
    CGAffineTransform CTM() const;
    // Whether the transform was applied (false when it would make the CTM singular or holds a
    // number that is not finite).
    bool concatCTM(CGAffineTransform);
    void translateCTM(CGFloat tx, CGFloat ty);
    void scaleCTM(CGFloat sx, CGFloat sy);

    // Saves and restores the transform and the clip; restores past the last save do nothing.
    void saveGState();
    void restoreGState();
    // Narrows the clip to the rectangle, in user points.
    void clipToRect(CGRect);

    // Fills the rectangle with the colour, source over.
    void fillRect(CGRect, const CGColor*);
    // Makes the rectangle transparent (black in an opaque image).
    void clearRect(CGRect);
    // Draws the image stretched over the rectangle, source over.
    void drawImage(CGRect, const CGImage*);

    // A copy of the pixels drawn so far, opaque when the context's image is.
    Ref<CGImage> makeImage() const;

    explicit CGContext(CGImage*);

private:
    // The renderer draws through the cairo context itself; see src/Render/ContextAccess.h.
    friend _cairo* quartz::cairoOf(const CGContext&);
    friend _cairo* quartz::cairoForReading(const CGContext&);

    // Makes the pictures taken so far independent of the pixels, which are about to change.
    void willDraw() const;

    struct ContextRelease {
        void operator()(_cairo*) const;
    };

    Ref<CGImage> m_image;
    std::unique_ptr<_cairo, ContextRelease> m_cairo;
    // Pictures taken by makeImage that still share the pixels.
    mutable std::vector<Ref<CGImage>> m_pictures;
    int m_saveDepth { 0 };
};

// The platform's function for makeImage(); null for a null context.
Ref<CGImage> CGBitmapContextCreateImage(const CGContext*);
