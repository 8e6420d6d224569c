#pragma once

// UIImage is an immutable picture with a size in points and a scale. It holds either a bitmap
// (a quartz CGImage) or one of the system symbols, which are drawn as vector glyphs at whatever
// size they are shown:
//
//     Ref<UIImage> cross = UIImage::systemImageNamed(NS("xmark")); // a template symbol, 20 by 20
//     Ref<CGImage> bitmap = CGImage::create(CGSizeMake(60, 60), 3);
//     Ref<UIImage> shot = UIImage::imageWithCGImage(bitmap.get());
//
// A template image is drawn as a shape filled with the tint colour of the view that shows it;
// symbols are templates unless made otherwise. The system symbols known are "xmark",
// "arrow.left", "magnifyingglass" and "square.stack.3d.down.right"; any other name gives null,
// as the platform does for names it does not have.

#include <foundation/NSObject.h>
#include <quartz/Image.h>

#include <string>

class NSString;

enum UIImageRenderingMode : NSInteger {
    UIImageRenderingModeAutomatic = 0,
    UIImageRenderingModeAlwaysOriginal = 1,
    UIImageRenderingModeAlwaysTemplate = 2,
};

class UIImage : public NSObject {
public:
    static Class staticClass();

    UIImage() = default;

    static Ref<UIImage> systemImageNamed(NSString* name);
    // An image of the bitmap, with the bitmap's size in points and scale; null for null.
    static Ref<UIImage> imageWithCGImage(::CGImage*);
    static Ref<UIImage> imageWithCGImage(::CGImage*, double scale);

    CGSize size() const { return m_size; }
    double scale() const { return m_scale; }
    // The bitmap, or null for a symbol.
    ::CGImage* CGImage() const { return m_bitmap.get(); }
    bool isSymbolImage() const { return !m_symbolName.empty(); }
    const std::string& symbolName() const { return m_symbolName; }

    UIImageRenderingMode renderingMode() const { return m_renderingMode; }
    // Whether it is drawn as a shape in the tint colour: always-template images, and symbols
    // left at the automatic mode.
    bool isTemplate() const;
    // The same picture with another rendering mode (the image itself when the mode is its own).
    Ref<UIImage> imageWithRenderingMode(UIImageRenderingMode) const;

private:
    Ref<::CGImage> m_bitmap;
    std::string m_symbolName;
    CGSize m_size;
    double m_scale { 1 };
    UIImageRenderingMode m_renderingMode { UIImageRenderingModeAutomatic };
};
