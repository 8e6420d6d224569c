#pragma once

// Everything a layer draws with, as one value: a layer's model values, or what it draws at a
// moment (its presentation, with running animations applied). The renderer reads the second.

#include <quartz/AffineTransform.h>
#include <quartz/CGColor.h>
#include <quartz/CGPath.h>
#include <quartz/Image.h>

#include <string>

// How a layer's contents image fills its bounds.
enum class CALayerContentsGravity {
    Resize, // stretched to the bounds
    ResizeAspect, // as large as fits whole, centred
    ResizeAspectFill, // as small as covers the bounds, centred, the rest cut off
    Center, // at its own size, centred
};

struct CALayerProperties {
    CGRect bounds;
    CGPoint position;
    // Where in the bounds the position lies, as fractions of the size; the transform turns
    // and scales about it.
    CGPoint anchorPoint { 0.5, 0.5 };
    CGAffineTransform transform;
    double opacity { 1 };
    Ref<CGColor> backgroundColor;
    double cornerRadius { 0 };
    bool masksToBounds { false };
    bool hidden { false };
    Ref<CGColor> shadowColor { CGColorCreateSRGB(0, 0, 0, 1) };
    double shadowOpacity { 0 };
    double shadowRadius { 3 };
    CGSize shadowOffset { 0, -3 };
    Ref<CGPath> shadowPath;
    Ref<CGImage> contents;
    CALayerContentsGravity contentsGravity { CALayerContentsGravity::Resize };
    // A system symbol drawn as a vector glyph in place of the contents image, fitted to the
    // bounds by the gravity ("xmark", "arrow.left", ...); empty for none.
    std::string contentsSymbol;
    // When set, the contents (image or symbol) are a template: only their coverage counts,
    // and they are filled with this colour.
    Ref<CGColor> contentsTintColor;

    // Maps the layer's own coordinates (those its bounds are in) to its superlayer's: the
    // anchor point goes to the position, turned and scaled by the transform about it.
    CGAffineTransform transformToSuperlayer() const;
    // The upright rectangle the layer covers in its superlayer.
    CGRect frame() const;
};
