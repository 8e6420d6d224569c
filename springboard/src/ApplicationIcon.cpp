#include "ScreenDrawing.h"

#include <quartz/Render/LayerRenderer.h>
#include <springboard/ApplicationIcon.h>
#include <springboard/SBApplicationController.h>
#include <uikit/UIImage.h>
#include <uikit/UIScreen.h>

#include <cmath>
#include <list>
#include <numbers>
#include <string>

namespace springboard {

using namespace drawing;

namespace {

    // Must match the switch in glyphPath: kinds 0 to 6 have their own case and 7 is the default. A
    // larger count without new cases would only draw more pluses, and any change reassigns the
    // glyphs of applications.
    constexpr int glyphCount = 8;

    // The glyph, in a square of side `s` at the origin.
    Ref<CGPath> glyphPath(int kind, double s)
    {
        Ref<CGMutablePath> path = CGPathCreateMutable();
        double c = s / 2;
        switch (kind) {
        case 0: // a disc
            path->addEllipseInRect(CGRectMake(s * 0.2, s * 0.2, s * 0.6, s * 0.6));
            break;
        case 1: // a ring: the circle is stroked, not filled (see makeIconLayer)
            path->addEllipseInRect(CGRectMake(s * 0.22, s * 0.22, s * 0.56, s * 0.56));
            break;
        case 2: // a rounded square
            path->addRoundedRect(CGRectMake(s * 0.24, s * 0.24, s * 0.52, s * 0.52), s * 0.1, s * 0.1);
            break;
        case 3: // a triangle pointing up
            path->moveToPoint(CGPointMake(c, s * 0.2));
            path->addLineToPoint(CGPointMake(s * 0.8, s * 0.76));
            path->addLineToPoint(CGPointMake(s * 0.2, s * 0.76));
            path->closeSubpath();
            break;
        case 4: // a diamond
            path->moveToPoint(CGPointMake(c, s * 0.18));
            path->addLineToPoint(CGPointMake(s * 0.82, c));
            path->addLineToPoint(CGPointMake(c, s * 0.82));
            path->addLineToPoint(CGPointMake(s * 0.18, c));
            path->closeSubpath();
            break;
        case 5: { // a five-pointed star
            for (int i = 0; i < 10; ++i) {
                // Even steps are outer points and odd ones inner, 36 degrees apart, starting at
                // the top. The lower tips reach only 0.34 * cos 36° = 0.275 of the side below the
                // centre, against 0.34 above, so the 0.03 shift down evens the margins.
                double radius = (i % 2 == 0) ? s * 0.34 : s * 0.14;
                double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
                CGPoint p = CGPointMake(c + radius * std::cos(angle), c + 0.03 * s + radius * std::sin(angle));
                if (i == 0)
                    path->moveToPoint(p);
                else
                    path->addLineToPoint(p);
            }
            path->closeSubpath();
            break;
        }
        case 6: // two bars
            path->addRoundedRect(CGRectMake(s * 0.28, s * 0.24, s * 0.16, s * 0.52), s * 0.05, s * 0.05);
            path->addRoundedRect(CGRectMake(s * 0.56, s * 0.24, s * 0.16, s * 0.52), s * 0.05, s * 0.05);
            break;
        default: // a plus
            path->addRoundedRect(CGRectMake(s * 0.42, s * 0.2, s * 0.16, s * 0.6), s * 0.05, s * 0.05);
            path->addRoundedRect(CGRectMake(s * 0.2, s * 0.42, s * 0.6, s * 0.16), s * 0.05, s * 0.05);
            break;
        }
        return path;
    }

}

// The format is ignored: every value gives the home screen's side.
double iconSideForFormat(int) { return homeScreenIconSide; }

Ref<CALayer> makeIconLayer(SBApplication* application, double side)
{
    Ref<CGColor> color = application ? Ref<CGColor>(application->color()) : rgb(0.56, 0.56, 0.58);
    Ref<CALayer> icon = rectangle(CGRectMake(0, 0, side, side), color, side * 0.225);
    // A flat fill: a lighter band over the upper half left a hard edge across the middle.
    icon->setMasksToBounds(true);
    Ref<CGColor> white = rgb(1, 1, 1);
    if (!application) {
        Ref<CAShapeLayer> frame = shape(CGRectMake(0, 0, side, side),
            CGPathCreateWithRoundedRect(CGRectMake(side * 0.25, side * 0.25, side * 0.5, side * 0.5), side * 0.08, side * 0.08, nullptr),
            nullptr);
        frame->setStrokeColor(white);
        frame->setLineWidth(side * 0.05);
        icon->addSublayer(frame);
        return icon;
    }
    int kind = static_cast<int>((stableHash(application->bundleIdentifier()->utf8()) >> 16) % glyphCount);
    Ref<CAShapeLayer> glyph = shape(CGRectMake(0, 0, side, side), glyphPath(kind, side), white);
    if (kind == 1) {
        glyph->setFillColor(nullptr);
        glyph->setStrokeColor(white);
        glyph->setLineWidth(side * 0.09);
    }
    icon->addSublayer(glyph);
    return icon;
}

Ref<CGImage> renderIcon(SBApplication* application, double side, double scale)
{
    return quartz::renderLayerToImage(makeIconLayer(application, side).get(), scale);
}

namespace {

    // SpringBoard keeps the icons it made lately: the switcher asks for the front application's
    // icon at every swipe, and drawing it again each time costs more than the rest of the
    // record. An icon is made again when the application's colour has changed. As many are kept
    // as a person switches among (thirty applications in turn found none of sixteen kept); the
    // records of those applications hold the same images, so keeping them costs little.
    struct KeptIcon {
        std::string bundleIdentifier;
        double side;
        double scale;
        CGColorComponents color;
        Ref<UIImage> image;
    };

    constexpr std::size_t keptIconCount = 64;

    std::list<KeptIcon>& keptIcons()
    {
        // Never destroyed: the images hold cairo surfaces, which must not be released after
        // the renderer's teardown at exit has reset cairo.
        static auto* icons = new std::list<KeptIcon>;
        return *icons;
    }

}

Ref<UIImage> applicationIconImage(NSString* bundleIdentifier, int format, double scale)
{
    if (!bundleIdentifier)
        return nullptr;
    if (!(scale > 0) || !std::isfinite(scale))
        scale = UIScreen::mainScreen()->scale();
    SBApplication* application = SBApplicationController::sharedInstance()->applicationWithBundleIdentifier(bundleIdentifier);
    double side = iconSideForFormat(format);
    CGColorComponents color
        = application && application->color() ? application->color()->components() : CGColorComponents { -1, -1, -1, -1 };
    std::string identifier = bundleIdentifier->utf8();
    std::list<KeptIcon>& icons = keptIcons();
    for (auto it = icons.begin(); it != icons.end(); ++it) {
        if (it->bundleIdentifier == identifier && it->side == side && it->scale == scale && it->color == color) {
            icons.splice(icons.begin(), icons, it);
            return icons.front().image;
        }
    }
    Ref<CGImage> bitmap = renderIcon(application, side, scale);
    Ref<UIImage> image = UIImage::imageWithCGImage(bitmap.get(), scale);
    icons.push_front({ std::move(identifier), side, scale, color, image });
    if (icons.size() > keptIconCount)
        icons.pop_back();
    return image;
}

void addIconMethodToUIImage()
{
    using Traits = rt::StaticTraits<decltype(&applicationIconImage)>;
    // Added to the metaclass because the selector is sent to UIImage itself, not to an image.
    class_addMethod(UIImage::staticClass()->metaclass(), sel_registerName("_applicationIconImageForBundleIdentifier:format:scale:"),
        rt::makeStaticIMP<&applicationIconImage>(), Traits::encoding.c_str());
}

}
