/*
 * Makes image objects from either a named system symbol or a bitmap, and works out their size in
 * points. The factories return null when there is nothing to show, and otherwise fill in a new
 * image that the methods here do not change afterwards. A different rendering mode therefore gives
 * another image object, and isTemplate turns the mode and the kind of image into the decision
 * whether it is drawn in a tint.
 */
#include <foundation/NSString.h>
#include <quartz/Render/SystemSymbols.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIImage.h>

#include <string_view>

namespace {

// The natural size in points of a system symbol; the renderer knows which symbols there are.
constexpr CGSize symbolSize { 20, 20 };

using WithCGImage = Ref<UIImage> (*)(CGImage*);
using WithCGImageScale = Ref<UIImage> (*)(CGImage*, double);

}

Class UIImage::staticClass()
{
    static Class cls = rt::ClassBuilder<UIImage>("UIImage", NSObject::staticClass())
                           .classMethod<&UIImage::systemImageNamed>("systemImageNamed:")
                           .classMethod<static_cast<WithCGImage>(&UIImage::imageWithCGImage)>("imageWithCGImage:")
                           .classMethod<static_cast<WithCGImageScale>(&UIImage::imageWithCGImage)>("imageWithCGImage:scale:")
                           .method<&UIImage::size>("size")
                           .method<&UIImage::scale>("scale")
                           .method<&UIImage::CGImage>("CGImage")
                           .method<&UIImage::isSymbolImage>("isSymbolImage")
                           .method<&UIImage::renderingMode>("renderingMode")
                           .method<&UIImage::imageWithRenderingMode>("imageWithRenderingMode:")
                           .build();
    return cls;
}

Ref<UIImage> UIImage::systemImageNamed(NSString* name)
{
    // A null name and a name the renderer does not know both give null, so callers must check the
    // result.
    if (!name)
        return nullptr;
    std::string_view wanted = name->utf8();
    if (!quartz::isSystemSymbol(wanted))
        return nullptr;
    Ref<UIImage> image = make<UIImage>();
    image->m_symbolName = wanted;
    // Symbols have the one fixed size at scale 1, whatever their name.
    image->m_size = symbolSize;
    image->m_scale = 1;
    return image;
}

Ref<UIImage> UIImage::imageWithCGImage(::CGImage* bitmap)
{
    if (!bitmap)
        return nullptr;
    // With the bitmap's own scale the ratio in the other overload is 1, so the image is as large
    // in points as the bitmap says.
    return imageWithCGImage(bitmap, bitmap->scale());
}

Ref<UIImage> UIImage::imageWithCGImage(::CGImage* bitmap, double scale)
{
    if (!bitmap)
        return nullptr;
    // Written as a negation so that NaN is caught along with zero and negative scales. The scale
    // is a divisor below, so it must be positive.
    if (!(scale > 0))
        scale = 1;
    Ref<UIImage> image = make<UIImage>();
    image->m_bitmap = bitmap;
    image->m_scale = scale;
    // The bitmap knows its pixels; at another scale than its own, the same pixels cover more
    // or fewer points.
    double pixelsPerPoint = bitmap->scale() / scale;
    // For example, a bitmap of 50 by 50 points at scale 2 holds 100 by 100 pixels. Asked for at
    // scale 1 the ratio is 2 and the image is 100 by 100 points; at scale 4 the ratio is 0.5 and
    // it is 25 by 25.
    image->m_size = CGSizeMake(bitmap->size().width * pixelsPerPoint, bitmap->size().height * pixelsPerPoint);
    return image;
}

bool UIImage::isTemplate() const
{
    // An explicit template mode counts for bitmaps and symbols alike. In automatic mode only
    // symbols are templates, so a bitmap keeps its own colours.
    if (m_renderingMode == UIImageRenderingModeAlwaysTemplate)
        return true;
    return m_renderingMode == UIImageRenderingModeAutomatic && isSymbolImage();
}

Ref<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const
{
    // The same object serves when the mode already fits; the cast is needed because this method is
    // const but returns a reference that is not.
    if (mode == m_renderingMode)
        return const_cast<UIImage*>(this);
    // A new image takes over the other fields, so views that show this one keep its mode. A field
    // added to the class has to be copied here too.
    Ref<UIImage> image = make<UIImage>();
    image->m_bitmap = m_bitmap;
    image->m_symbolName = m_symbolName;
    image->m_size = m_size;
    image->m_scale = m_scale;
    image->m_renderingMode = mode;
    return image;
}
