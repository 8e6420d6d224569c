/*
 * Builds layer trees in points, with the origin at the top left and sublayer frames relative to
 * their parent. makeIconImage and makeWallpaper render their trees to bitmaps at once, while
 * makeHomeScreen and makeOverlay return trees that are still to be drawn and take a bitmap as
 * input. The order of addSublayer calls is the painting order, and the backdrop layers depend on
 * it, since they blur what was painted before them. Apart from constant tables the functions share
 * no state.
 */
#include "LayerScene.h"

#include <cmath>
#include <string>

namespace scene {

namespace {

    Ref<CGColor> rgb(double r, double g, double b, double a = 1) { return CGColorCreateSRGB(r, g, b, a); }

    Ref<CALayer> plain(CGRect frame, CGColor* background = nullptr, double corner = 0)
    {
        Ref<CALayer> layer = CALayer::layer();
        layer->setFrame(frame);
        layer->setBackgroundColor(background);
        layer->setCornerRadius(corner);
        return layer;
    }

    // The frame is taken as given, so callers that want centred text measure the string themselves
    // and pass a frame of that width.
    Ref<CATextLayer> text(CGRect frame, std::string string, double size, double weight, CGColor* color)
    {
        Ref<CATextLayer> layer = CATextLayer::layer();
        layer->setFrame(frame);
        layer->setString(std::move(string));
        layer->setFont({ .pointSize = size, .weight = weight });
        layer->setForegroundColor(color);
        return layer;
    }

    Ref<CALayer> symbol(CGRect frame, const char* name, CGColor* tint)
    {
        Ref<CALayer> layer = plain(frame);
        layer->setContentsSymbol(name);
        layer->setContentsTintColor(tint);
        return layer;
    }

    // The style is a bare number here: 6 for the dock and the router's disc, 5 for the blur over
    // the whole screen. ViewScene.cpp builds the last two with the named UIKit styles.
    Ref<CABackdropLayer> backdrop(CGRect frame, long style, double corner)
    {
        Ref<CABackdropLayer> layer = CABackdropLayer::layer();
        layer->setFrame(frame);
        layer->setStyle(style);
        layer->setCornerRadius(corner);
        return layer;
    }

    struct Hue {
        double r, g, b;
    };
    // Runs parallel to iconNames: entry 1 is the blue shown above the name Mail. icon() wraps over
    // a written-out 12, which has to follow the table's length.
    constexpr Hue iconColours[] = {
        { 0.20, 0.78, 0.35 },
        { 0.0, 0.48, 1.0 },
        { 1.0, 0.58, 0.0 },
        { 1.0, 0.23, 0.19 },
        { 0.35, 0.34, 0.84 },
        { 1.0, 0.8, 0.0 },
        { 0.19, 0.69, 0.78 },
        { 0.69, 0.32, 0.87 },
        { 0.56, 0.56, 0.58 },
        { 1.0, 0.18, 0.33 },
        { 0.0, 0.78, 0.75 },
        { 0.64, 0.52, 0.37 },
    };
    // makeHomeScreen reads this without wrapping, at row * 4 + column, so it needs an entry for
    // each place in the 3 by 4 grid.
    const char* const iconNames[]
        = { "Messages", "Mail", "Photos", "Music", "Podcasts", "Notes", "Weather", "Clock", "Settings", "News", "Maps", "Books" };
    const char* const glyphs[] = { "magnifyingglass", "arrow.left", "xmark", "square.stack.3d.down.right" };

    // An application icon: a rounded square of colour with a white glyph on it.
    Ref<CALayer> icon(CGRect frame, int index)
    {
        const Hue& hue = iconColours[index % 12];
        Ref<CALayer> layer = plain(frame, rgb(hue.r, hue.g, hue.b).get(), frame.size.width * 0.225);
        // A quarter off each side leaves half the width for the glyph: in a 60-point icon it is 30
        // points wide at (15, 15). The inset is taken from a rectangle at the origin because the
        // glyph lives in the icon's own coordinates.
        double inset = frame.size.width * 0.25;
        layer->addSublayer(symbol(CGRectInset({ {}, frame.size }, inset, inset), glyphs[index % 4], rgb(1, 1, 1).get()).get());
        return layer;
    }

}

Ref<CGImage> makeIconImage(int index, double scale)
{
    Ref<CALayer> layer = icon({ { 0, 0 }, { 60, 60 } }, index);
    // Undoes the rounding from icon(), so the bitmap is coloured right into its corners. The
    // router cells then cut it to a circle with their own mask.
    layer->setCornerRadius(0);
    return quartz::renderLayerToImage(layer.get(), scale, true);
}

Ref<CGImage> makeWallpaper(double scale)
{
    Ref<CALayer> root = plain({ {}, screenSize }, rgb(0.16, 0.2, 0.55).get());
    // x and y are the circle's centre in screen points. The first one spans from (-200, -140) over
    // 520 points, so much of it lies off the screen. The circles leave the top right corner free,
    // and there the root's blue shows.
    struct Blob {
        double x, y, radius;
        Hue hue;
    } blobs[] = {
        { 60, 120, 260, { 0.95, 0.42, 0.55 } },
        { 380, 260, 240, { 0.99, 0.68, 0.35 } },
        { 90, 560, 280, { 0.36, 0.36, 0.93 } },
        { 360, 760, 250, { 0.23, 0.75, 0.87 } },
        { 220, 420, 150, { 0.75, 0.45, 0.9 } },
    };
    for (const Blob& blob : blobs) {
        Ref<CAShapeLayer> shape = CAShapeLayer::layer();
        // A full-screen frame at the origin lets the path use screen coordinates directly.
        shape->setFrame({ {}, screenSize });
        shape->setPath(
            CGPathCreateWithEllipseInRect({ { blob.x - blob.radius, blob.y - blob.radius }, { 2 * blob.radius, 2 * blob.radius } }, nullptr)
                .get());
        shape->setFillColor(rgb(blob.hue.r, blob.hue.g, blob.hue.b).get());
        root->addSublayer(shape.get());
    }
    // The colour fields melt into one another under a wide blur.
    Ref<CABackdropLayer> soften = CABackdropLayer::layer();
    soften->setFrame({ {}, screenSize });
    soften->setBlurRadius(60);
    soften->setSaturation(1.1);
    // Has to be the last sublayer: a circle added after it would keep its sharp edge.
    root->addSublayer(soften.get());
    return quartz::renderLayerToImage(root.get(), scale, true);
}

Ref<CALayer> makeHomeScreen(CGImage* wallpaper)
{
    Ref<CALayer> root = plain({ {}, screenSize });
    Ref<CALayer> paper = plain({ {}, screenSize });
    paper->setContents(wallpaper);
    // Fills the screen without distorting the wallpaper, cropping it if its proportions differ.
    paper->setContentsGravity(CALayerContentsGravity::ResizeAspectFill);
    root->addSublayer(paper.get());

    Ref<CGColor> white = rgb(1, 1, 1);
    // Four columns of 60-point icons, 27 points apart, starting under the status bar.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            int index = row * 4 + column;
            // 87 is the 60-point icon plus the 27-point gap. Row 2, column 3 gives index 11,
            // Books, at (288, 276).
            double x = 27 + column * 87;
            double y = 76 + row * 100;
            root->addSublayer(icon({ { x, y }, { 60, 60 } }, index).get());
            // The 76-point frame is provisional. The layer is made first so that the width can be
            // measured with the very font it carries.
            Ref<CATextLayer> name = text({ { x - 8, y + 64 }, { 76, 16 } }, iconNames[index], 12, quartz::FontWeight::Regular, white.get());
            double width = quartz::measureText(iconNames[index], name->font()).width;
            // Centres the name under the icon, whose middle is at x + 30. In the first column a
            // name 40 points wide starts at 27 + 30 - 20 = 37.
            name->setFrame({ { x + 30 - width / 2, y + 64 }, { width, 16 } });
            root->addSublayer(name.get());
        }
    }
    Ref<CATextLayer> clock = text({ { 36, 14 }, { 60, 22 } }, "9:41", 17, quartz::FontWeight::Semibold, white.get());
    root->addSublayer(clock.get());

    // The dock: a rounded plate of ultra-thin material with four icons.
    Ref<CABackdropLayer> dock = backdrop({ { 12, 738 }, { 366, 94 } }, 6, 32);
    root->addSublayer(dock.get());
    // The icons go into the root and not into the plate, so their positions are screen
    // coordinates; 755 leaves 17 points above and below them on the plate. Indices 1, 4, 7 and 10
    // give four different colours and, modulo 4, four different glyphs.
    for (int i = 0; i < 4; ++i)
        root->addSublayer(icon({ { 31 + i * 87.0, 755 }, { 60, 60 } }, i * 3 + 1).get());
    return root;
}

Ref<CALayer> makeOverlay(CGImage* snapshot)
{
    // The root has no colour of its own, so the blurs work on whatever is drawn beneath this tree.
    Ref<CALayer> root = plain({ {}, screenSize });
    Ref<CGColor> white = rgb(1, 1, 1);

    // The background blur covers the screen at alpha 0.7 once the overlay is shown.
    Ref<CALayer> background = plain({ {}, screenSize });
    // The opacity sits on a wrapping layer, and it fades the blur it contains as a whole.
    background->setOpacity(0.7);
    background->addSublayer(backdrop({ {}, screenSize }, 5, 0).get());
    root->addSublayer(background.get());

    // The preview card: from 16 points under the safe area down to 32 points above the router.
    CGRect card { { 16, 63 }, { 358, 539 } };
    Ref<CALayer> container = plain(card);
    root->addSublayer(container.get());
    // The 85 points kept free below the picture are 24 of gap, the 45-point row and 16 of margin:
    // the picture ends at 454, the row starts at 478, and the card is 539 high.
    CGRect picture { { 16, 16 }, { card.size.width - 32, card.size.height - 16 - 85 } };
    // Shadow and picture need two layers on the same frame. Masking to bounds, which the picture
    // needs for its round corners, would also cut off a shadow on the same layer.
    Ref<CALayer> plate = plain(picture, rgb(0.667, 0.667, 0.667).get(), 15);
    plate->setShadowOpacity(0.5);
    plate->setShadowRadius(10);
    container->addSublayer(plate.get());
    Ref<CALayer> shot = plain(picture, nullptr, 15);
    shot->setContents(snapshot);
    shot->setContentsGravity(CALayerContentsGravity::ResizeAspectFill);
    shot->setMasksToBounds(true);
    container->addSublayer(shot.get());
    const char* bundle = "com.apple.mobilemail";
    // Icon, gap and identifier, so that the row can be centred as a unit. An identifier 160 points
    // wide makes the row 213 wide and starts it at (358 - 213) / 2 = 72.5.
    double rowWidth = 45 + 8 + quartz::measureText(bundle, { .pointSize = 16 }).width;
    CGRect row { { (card.size.width - rowWidth) / 2, card.size.height - 16 - 45 }, { rowWidth, 45 } };
    Ref<CALayer> rowLayer = plain(row);
    container->addSublayer(rowLayer.get());
    Ref<CALayer> appIcon = plain({ { 0, 0 }, { 45, 45 } }, nullptr, 10);
    // Index 1 is the Mail entry of the tables, matching the title and identifier beside it.
    appIcon->setContents(makeIconImage(1, 3).get());
    rowLayer->addSublayer(appIcon.get());
    rowLayer->addSublayer(text({ { 53, 0 }, { 200, 26 } }, "Mail", 22, quartz::FontWeight::Regular, rgb(0, 0, 0).get()).get());
    rowLayer->addSublayer(
        text({ { 53, 26 }, { rowWidth - 53, 19 } }, bundle, 16, quartz::FontWeight::Regular, rgb(0.235, 0.235, 0.263, 0.6).get()).get());

    // The router: a 300-point disc centred across, its bottom 90 points below the screen.
    CGRect routerFrame { { 45, 844 + 90 - 300 }, { 300, 300 } };
    // Left without a mask on purpose: the cells are centred on the rim and reach 30 points beyond
    // it, so clipping here would cut them. The blur is clipped in a layer of its own.
    Ref<CALayer> router = plain(routerFrame, nullptr, 150);
    root->addSublayer(router.get());
    Ref<CALayer> blurView = plain({ {}, routerFrame.size }, nullptr, 150);
    blurView->setMasksToBounds(true);
    blurView->addSublayer(backdrop({ {}, routerFrame.size }, 6, 150).get());
    router->addSublayer(blurView.get());
    CGPoint centre { 150, 150 };
    // Gives the square of the given side centred at an angle on a circle around the disc's centre.
    // Angles start at the left and rise over the top to the right, since both terms are subtracted
    // and y grows downwards. For example, at(90, 150, 60) is centred on (150, 0), with its origin
    // at (120, -30).
    auto at = [&](double angle, double radius, double side) {
        double radians = angle * M_PI / 180;
        CGPoint c { centre.x - radius * std::cos(radians), centre.y - radius * std::sin(radians) };
        return CGRect { { c.x - side / 2, c.y - side / 2 }, { side, side } };
    };
    // With the stack cell at 15 degrees these make six places 30 degrees apart, symmetrical about
    // the top of the disc. The screen ends 210 points down the disc, which is why the lower half
    // of the rim stays empty.
    const double angles[] = { 45, 75, 105, 135, 165 };
    for (int i = 0; i < 5; ++i) {
        Ref<CALayer> cell = plain(at(angles[i], 150, 60), nullptr, 30);
        Ref<CALayer> image = plain({ {}, { 60, 60 } }, nullptr, 30);
        image->setContents(makeIconImage(i * 2, 3).get());
        image->setMasksToBounds(true);
        cell->addSublayer(image.get());
        router->addSublayer(cell.get());
    }
    Ref<CALayer> stack = plain(at(15, 150, 60), rgb(0.682, 0.682, 0.698, 0.8).get(), 30);
    // Symbol and counter are placed as one block: 24 + 17 = 41 points high, so starting at 9.5
    // centres it in the 60-point cell, and the counter follows at 33.5.
    stack->addSublayer(symbol({ { 18, 9.5 }, { 24, 24 } }, "square.stack.3d.down.right", white.get()).get());
    double counterWidth = quartz::measureText("6", { .pointSize = 14, .weight = quartz::FontWeight::Semibold }).width;
    stack->addSublayer(
        text({ { 30 - counterWidth / 2, 33.5 }, { counterWidth, 17 } }, "6", 14, quartz::FontWeight::Semibold, white.get()).get());
    router->addSublayer(stack.get());
    const char* buttons[] = { "arrow.left", "magnifyingglass", "xmark" };
    for (int i = 0; i < 3; ++i) {
        // The buttons stand at 30, 90 and 150 degrees, halfway out from the centre. The middle one
        // has the frame (126, 51, 48, 48), and the inset of 10 leaves its symbol 28 points wide.
        CGRect frame = at(30 + 60 * i, 75, 48);
        router->addSublayer(symbol(CGRectInset(frame, 10, 10), buttons[i], white.get()).get());
    }
    return root;
}

}
