/*
 * Builds the made-up content the pictures show: a wallpaper-like backdrop view, and application
 * records carrying drawn icons and snapshots. Nothing is loaded from disk; each picture is
 * composed from layers or filled rectangles and wrapped as a UIImage. A record starts as a row of
 * the constant table, whose name, bundle identifier and colour feed both its icon and its
 * snapshot. The backdrop takes its gradient as the image of an image view and its coloured shapes
 * as sublayers above that.
 */
#include "PictureScene.h"

#include <foundation/NSMutableArray.h>
#include <foundation/NSString.h>
#include <quartz/CAShapeLayer.h>
#include <quartz/CATextLayer.h>
#include <quartz/Render/CGContext.h>
#include <quartz/Render/LayerRenderer.h>
#include <quartz/TextMeasure.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>

#include <algorithm>
#include <string>

namespace pictures {

namespace {

    struct Hue {
        double red, green, blue;
    };

    struct App {
        const char* name;
        const char* bundleID;
        Hue hue;
    };

    // The row order decides which application an index stands for, so reordering changes the
    // pictures of records made by index. The first character of each name becomes the icon's
    // letter, so it has to be a single-byte character.
    constexpr App apps[] = {
        { "Mail", "com.apple.mobilemail", { 0.0, 0.48, 1.0 } },
        { "Messages", "com.apple.MobileSMS", { 0.2, 0.78, 0.35 } },
        { "Photos", "com.apple.mobileslideshow", { 1.0, 0.58, 0.0 } },
        { "Music", "com.apple.Music", { 1.0, 0.23, 0.19 } },
        { "Notes", "com.apple.mobilenotes", { 1.0, 0.8, 0.0 } },
        { "Weather", "com.apple.weather", { 0.19, 0.69, 0.78 } },
        { "Podcasts", "com.apple.podcasts", { 0.69, 0.32, 0.87 } },
        { "Maps", "com.apple.Maps", { 0.35, 0.34, 0.84 } },
    };
    constexpr int appCount = sizeof apps / sizeof apps[0];
    // Pixels per point for the icons and the gradient; the snapshots use 2 instead.
    constexpr double pictureScale = 3;

    Ref<CGColor> rgb(double red, double green, double blue, double alpha = 1) { return CGColorCreateSRGB(red, green, blue, alpha); }

    Ref<CGColor> rgb(const Hue& hue, double alpha = 1) { return rgb(hue.red, hue.green, hue.blue, alpha); }

    // Without a background colour the layer paints nothing itself.
    Ref<CALayer> plain(CGRect frame, Ref<CGColor> background = nullptr, double cornerRadius = 0)
    {
        Ref<CALayer> layer = CALayer::layer();
        layer->setFrame(frame);
        layer->setBackgroundColor(std::move(background));
        layer->setCornerRadius(cornerRadius);
        return layer;
    }

    // Text set so that its measured box is centred on the point.
    Ref<CATextLayer> centredText(const std::string& text, CGPoint centre, double size, double weight, Ref<CGColor> color)
    {
        quartz::FontDescription font { .pointSize = size, .weight = weight };
        CGSize measured = quartz::measureText(text, font);
        Ref<CATextLayer> layer = CATextLayer::layer();
        // The frame's origin is the centre less half the measured size: a box 20 by 40 centred on
        // (30, 30) starts at (20, 10).
        layer->setFrame(CGRectMake(centre.x - measured.width / 2, centre.y - measured.height / 2, measured.width, measured.height));
        layer->setString(text);
        layer->setFont(font);
        layer->setForegroundColor(std::move(color));
        return layer;
    }

    Ref<UIImage> iconImage(const App& app)
    {
        // A rounded square of the application's colour with its initial in white.
        Ref<CALayer> icon = plain(CGRectMake(0, 0, 60, 60), rgb(app.hue), 13.5);
        icon->addSublayer(centredText(std::string(1, app.name[0]), CGPointMake(30, 30), 34, quartz::FontWeight::Semibold, rgb(1, 1, 1)));
        // Rendering and wrapping must use the same scale: 60 points become 180 pixels, and the
        // image still counts as 60 points wide.
        return UIImage::imageWithCGImage(quartz::renderLayerToImage(icon.get(), pictureScale).get(), pictureScale);
    }

    Ref<UIImage> snapshotImage(const App& app)
    {
        // A screen of the phone's size: a tinted page with a title bar, a large title and rows.
        constexpr CGSize screen { 390, 844 };
        Ref<CALayer> page = plain(CGRectMake(0, 0, screen.width, screen.height), rgb(0.97, 0.97, 0.98));
        page->addSublayer(plain(CGRectMake(0, 0, screen.width, 100), rgb(app.hue, 0.9)));
        Ref<CATextLayer> title = CATextLayer::layer();
        title->setFrame(CGRectMake(20, 52, 350, 40));
        title->setString(app.name);
        title->setFont({ .pointSize = 34, .weight = quartz::FontWeight::Bold });
        title->setForegroundColor(rgb(1, 1, 1));
        page->addSublayer(title);
        for (int row = 0; row < 9; ++row) {
            // Cards are 64 points high on a 76-point pitch, which leaves gaps of 12. The last one,
            // row 8, starts at 732 and ends at 796, still inside the 844-point screen.
            double y = 124 + row * 76;
            page->addSublayer(plain(CGRectMake(16, y, 358, 64), rgb(1, 1, 1), 12));
            // A radius of half the side makes the square a circle. The tint grows stronger down
            // the page, from 0.35 to 0.91 in row 8, so a tenth row would still stay below full
            // alpha.
            page->addSublayer(plain(CGRectMake(28, y + 12, 40, 40), rgb(app.hue, 0.35 + 0.07 * row), 20));
            // The two bars cycle through four and three widths, so a pair of widths would repeat
            // only after twelve rows and the nine here all differ.
            page->addSublayer(plain(CGRectMake(80, y + 16, 180 + 10 * (row % 4), 12), rgb(0.2, 0.2, 0.22), 6));
            page->addSublayer(plain(CGRectMake(80, y + 36, 120 + 15 * (row % 3), 10), rgb(0.62, 0.62, 0.66), 5));
        }
        // The scale given to the renderer and to the image has to agree here too, for a 780 by
        // 1688 pixel picture that measures 390 by 844 points.
        return UIImage::imageWithCGImage(quartz::renderLayerToImage(page.get(), 2, true).get(), 2);
    }

    Ref<UIImage> gradientImage(CGSize size)
    {
        // Diagonal from violet at the top left through rose to amber at the bottom right, drawn
        // one pixel row at a time with the colour of the row's middle along the diagonal, and a
        // second pass of columns laid over it at half strength for the diagonal.
        Ref<CGImage> image = CGImage::create(size, pictureScale, true);
        Ref<CGContext> context = CGContext::create(image.get());
        const Hue stops[] = { { 0.33, 0.22, 0.78 }, { 0.93, 0.36, 0.58 }, { 0.99, 0.70, 0.30 } };
        // Maps 0 to 1 onto the three stops. Doubling t makes its whole part the segment and its
        // fraction the blend: 0.75 becomes 1.5, halfway between the second and third stops.
        // Capping the segment at 1 lets t = 1 land exactly on the last stop instead of reading
        // past the array.
        auto at = [&](double t) {
            t = std::clamp(t, 0.0, 1.0) * 2;
            int i = std::min(1, static_cast<int>(t));
            double f = t - i;
            const Hue& a = stops[i];
            const Hue& b = stops[i + 1];
            return Hue { a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f, a.blue + (b.blue - a.blue) * f };
        };
        // One pixel in points, so each fill covers one row or column of the image.
        double step = 1 / pictureScale;
        // The rows are opaque and must come first, or they would cover the columns. They run over
        // 0 to 0.8 and the columns over 0.2 to 1, so the top left mixes the colours at 0 and 0.2,
        // and the bottom right those near 0.8 and 1.
        for (double y = 0; y < size.height; y += step)
            context->fillRect(CGRectMake(0, y, size.width, step), rgb(at(y / size.height * 0.8)).get());
        for (double x = 0; x < size.width; x += step)
            context->fillRect(CGRectMake(x, 0, step, size.height), rgb(at(0.2 + x / size.width * 0.8), 0.5).get());
        return UIImage::imageWithCGImage(image.get(), pictureScale);
    }

    void addShape(UIView* view, Ref<CGPath> path, Ref<CGColor> fill)
    {
        Ref<CAShapeLayer> shape = CAShapeLayer::layer();
        // Giving the shape layer the view's bounds lets the path be written in the view's own
        // coordinates.
        shape->setFrame(view->bounds());
        shape->setPath(path);
        shape->setFillColor(fill);
        view->layer()->addSublayer(shape);
    }

}

// Shapes are placed by fractions of the size, but both sides of each circle come from the width,
// so they stay round at any proportion. Some run past the edges on purpose of their numbers: at a
// width of 390 the first starts at -58.5. Later shapes lie over earlier ones.
Ref<UIView> makeBackdrop(CGSize size)
{
    Ref<UIImageView> backdrop = make<UIImageView>();
    backdrop->initWithFrame(CGRectMake(0, 0, size.width, size.height));
    backdrop->setImage(gradientImage(size));
    double w = size.width;
    double h = size.height;
    addShape(backdrop.get(), CGPathCreateWithEllipseInRect(CGRectMake(-0.15 * w, 0.05 * h, 0.6 * w, 0.6 * w), nullptr),
        rgb(0.16, 0.78, 0.86, 0.9));
    addShape(
        backdrop.get(), CGPathCreateWithEllipseInRect(CGRectMake(0.62 * w, 0.28 * h, 0.5 * w, 0.5 * w), nullptr), rgb(1.0, 0.85, 0.2, 0.9));
    addShape(backdrop.get(), CGPathCreateWithRoundedRect(CGRectMake(0.2 * w, 0.62 * h, 0.45 * w, 0.22 * w), 24, 24, nullptr),
        rgb(0.2, 0.85, 0.45, 0.9));
    addShape(
        backdrop.get(), CGPathCreateWithEllipseInRect(CGRectMake(0.05 * w, 0.8 * h, 0.3 * w, 0.3 * w), nullptr), rgb(0.1, 0.3, 0.9, 0.9));
    return backdrop;
}

// The index wraps round the table, so 8 gives Mail again, with the same bundle identifier as 0; it
// must not be negative. Both pictures are drawn afresh on each call.
Ref<NimbrelApplicationLayoutStruct> makeRecord(int index)
{
    const App& app = apps[index % appCount];
    Ref<NimbrelApplicationLayoutStruct> record = make<NimbrelApplicationLayoutStruct>();
    record->initWithSnapshot(snapshotImage(app).get(), iconImage(app).get(), NSString::stringWithUTF8String(app.name).get(),
        NSString::stringWithUTF8String(app.bundleID).get());
    return record;
}

// Holds the records for indices 0 to count - 1 in order; a count of zero gives an empty array.
// Above eight, applications repeat.
Ref<NSArray> makeRecords(int count)
{
    Ref<NSMutableArray> records = NSMutableArray::array();
    for (int i = 0; i < count; ++i)
        records->addObject(makeRecord(i));
    return records->copy();
}

}
