#include "ScreenDrawing.h"

#include <cstdint>

namespace springboard::drawing {

Ref<CGColor> rgb(double red, double green, double blue, double alpha) { return CGColorCreateSRGB(red, green, blue, alpha); }

Ref<CGColor> lighter(const CGColor* color, double amount)
{
    if (!color)
        return rgb(1, 1, 1);
    auto mix = [&](double c) { return c + (1 - c) * amount; };
    return rgb(mix(color->red()), mix(color->green()), mix(color->blue()), color->alpha());
}

Ref<CALayer> rectangle(CGRect frame, CGColor* fill, double cornerRadius)
{
    Ref<CALayer> layer = CALayer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(fill);
    layer->setCornerRadius(cornerRadius);
    return layer;
}

Ref<CAShapeLayer> shape(CGRect frame, CGPath* path, CGColor* fill)
{
    Ref<CAShapeLayer> layer = CAShapeLayer::layer();
    layer->setFrame(frame);
    layer->setPath(path);
    layer->setFillColor(fill);
    return layer;
}

Ref<CATextLayer> text(const std::string& utf8, const quartz::FontDescription& font, CGColor* color, double x, double y, Alignment alignment)
{
    CGSize size = quartz::measureText(utf8, font);
    double left = x;
    if (alignment == Alignment::Center)
        left = x - size.width / 2;
    else if (alignment == Alignment::Right)
        left = x - size.width;
    Ref<CATextLayer> layer = CATextLayer::layer();
    layer->setString(utf8);
    layer->setFont(font);
    layer->setForegroundColor(color);
    layer->setFrame(CGRectMake(left, y, size.width, size.height));
    return layer;
}

std::string fitted(const std::string& utf8, const quartz::FontDescription& font, double width)
{
    if (quartz::measureText(utf8, font).width <= width)
        return utf8;
    std::string cut = utf8;
    while (!cut.empty()) {
        // Drop the last whole character: its continuation bytes, then the byte that leads it.
        while (!cut.empty()) {
            unsigned char c = static_cast<unsigned char>(cut.back());
            cut.pop_back();
            if ((c & 0xC0) != 0x80)
                break;
        }
        std::string candidate = cut + "\xE2\x80\xA6";
        if (quartz::measureText(candidate, font).width <= width)
            return candidate;
    }
    return "";
}

std::uint32_t stableHash(const std::string& text)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

}
