#include "ScreenDrawing.h"

#include <runtime/Fnv1a.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace springboard::drawing {

Ref<CGColor> rgb(double red, double green, double blue, double alpha) { return CGColorCreateSRGB(red, green, blue, alpha); }

Ref<CGColor> lighter(const CGColor* color, double amount)
{
    if (!color)
        return rgb(1, 1, 1);
    auto mix = [&](double c) { return c + (1 - c) * amount; };
    return rgb(mix(color->red()), mix(color->green()), mix(color->blue()), color->alpha());
}

Ref<CALayer> rectangle(CGRect frame, Ref<CGColor> fill, double cornerRadius)
{
    Ref<CALayer> layer = CALayer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(std::move(fill));
    layer->setCornerRadius(cornerRadius);
    return layer;
}

Ref<CAShapeLayer> shape(CGRect frame, Ref<CGPath> path, Ref<CGColor> fill)
{
    Ref<CAShapeLayer> layer = CAShapeLayer::layer();
    layer->setFrame(frame);
    layer->setPath(std::move(path));
    layer->setFillColor(std::move(fill));
    return layer;
}

Ref<CATextLayer> text(
    const std::string& utf8, const quartz::FontDescription& font, Ref<CGColor> color, double x, double y, Alignment alignment)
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
    layer->setForegroundColor(std::move(color));
    layer->setFrame(CGRectMake(left, y, size.width, size.height));
    return layer;
}

std::string fitted(const std::string& utf8, const quartz::FontDescription& font, double width)
{
    // The places a cut may fall: before each character (never inside one) and at the end.
    std::vector<std::size_t> cuts { 0 };
    for (std::size_t i = 1; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            cuts.push_back(i);
    }
    if (utf8.size() > 0)
        cuts.push_back(utf8.size());
    std::size_t whole = cuts.size() - 1;
    auto prefixWidth = [&](std::size_t cut) { return quartz::measureText(std::string_view(utf8).substr(0, cuts[cut]), font).width; };

    // Text grows wider as it grows longer, so the first prefix too wide for the line bounds
    // the cut; it is found by doubling, so that a long name is never measured whole.
    std::size_t tooWide = std::min<std::size_t>(16, whole);
    for (;;) {
        if (prefixWidth(tooWide) > width)
            break;
        if (tooWide == whole)
            return utf8;
        tooWide = std::min(tooWide * 2, whole);
    }

    // The longest prefix that fits with the ellipsis, by bisection: `fits` always fits, and
    // `tooWide` never does.
    const std::string ellipsis = "\xE2\x80\xA6";
    auto fitsWithEllipsis = [&](std::size_t cut) { return quartz::measureText(utf8.substr(0, cuts[cut]) + ellipsis, font).width <= width; };
    if (!fitsWithEllipsis(0))
        return "";
    std::size_t fits = 0;
    while (tooWide - fits > 1) {
        std::size_t middle = fits + (tooWide - fits) / 2;
        if (fitsWithEllipsis(middle))
            fits = middle;
        else
            tooWide = middle;
    }
    return utf8.substr(0, cuts[fits]) + ellipsis;
}

std::uint32_t stableHash(const std::string& text) { return rt::fnv1a<std::uint32_t>(text.data(), text.size()); }

}
