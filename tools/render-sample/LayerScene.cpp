/*
 * Builds the layer trees and pictures of a sample scene: a wallpaper, a home screen that shows it,
 * and a sheet of six tiles that each exercise one kind of drawing. The wallpaper is rendered to an
 * image first, since the home screen takes it as contents; the sheet likewise takes a finished
 * picture for one of its tiles. The sheet has no opaque ground of its own, so its dimming and its
 * backdrop plates depend on what is placed beneath it. Tile positions come from one function, from
 * which the symbols' and the turned icon's frames are derived, so moving a tile moves what it
 * holds.
 */
#include "LayerScene.h"

#include <string>

namespace scene {

namespace {

    Ref<CGColor> rgb(double r, double g, double b, double a = 1) { return CGColorCreateSRGB(r, g, b, a); }

    // With no background the layer serves as a bare container or as a holder for contents set
    // later.
    Ref<CALayer> plain(CGRect frame, Ref<CGColor> background = nullptr, double corner = 0)
    {
        Ref<CALayer> layer = CALayer::layer();
        layer->setFrame(frame);
        layer->setBackgroundColor(std::move(background));
        layer->setCornerRadius(corner);
        return layer;
    }

    // The frame is taken as given and not fitted to the string, so callers that need a tight or
    // centred box measure the text themselves.
    Ref<CATextLayer> text(CGRect frame, std::string string, double size, double weight, Ref<CGColor> color)
    {
        Ref<CATextLayer> layer = CATextLayer::layer();
        layer->setFrame(frame);
        layer->setString(std::move(string));
        layer->setFont({ .pointSize = size, .weight = weight });
        layer->setForegroundColor(std::move(color));
        return layer;
    }

    Ref<CALayer> symbol(CGRect frame, const char* name, Ref<CGColor> tint)
    {
        Ref<CALayer> layer = plain(frame);
        layer->setContentsSymbol(name);
        layer->setContentsTintColor(std::move(tint));
        return layer;
    }

    // The style number chooses the material: the calls below use 6 for the ultra-thin one and 4
    // for the regular one.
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
    // Entries pair with the names below by position. The lookups wrap with a literal 12, which has
    // to change along with the length of this list.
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
    // Read without wrapping by the home screen's grid, which needs all twelve entries.
    const char* const iconNames[]
        = { "Messages", "Mail", "Photos", "Music", "Podcasts", "Notes", "Weather", "Clock", "Settings", "News", "Maps", "Books" };
    // Shared by the icons and the sheet's symbol tile; both wrap the index at 4.
    const char* const glyphs[] = { "magnifyingglass", "arrow.left", "xmark", "square.stack.3d.down.right" };

    // An application icon: a rounded square of colour with a white glyph on it.
    Ref<CALayer> icon(CGRect frame, int index)
    {
        const Hue& hue = iconColours[index % 12];
        // The corner follows the width, so an icon keeps its look at any size: 60 points give a
        // radius of 13.5.
        Ref<CALayer> layer = plain(frame, rgb(hue.r, hue.g, hue.b), frame.size.width * 0.225);
        double inset = frame.size.width * 0.25;
        // The glyph's frame is in the icon's own coordinates, hence the empty origin. A 60-point
        // icon is inset by 15 a side, leaving a 30-point glyph in the middle.
        layer->addSublayer(symbol(CGRectInset({ {}, frame.size }, inset, inset), glyphs[index % 4], rgb(1, 1, 1)));
        return layer;
    }

}

Ref<CGImage> makeIconImage(int index, double scale)
{
    Ref<CALayer> layer = icon({ { 0, 0 }, { 60, 60 } }, index);
    // The picture keeps square, filled corners, so whoever shows it can cut it to a radius of its
    // own, as the turned tile does.
    layer->setCornerRadius(0);
    return quartz::renderLayerToImage(layer.get(), scale, true);
}

Ref<CGImage> makeWallpaper(double scale)
{
    Ref<CALayer> root = plain({ {}, screenSize }, rgb(0.16, 0.2, 0.55));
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
    // Blobs are painted in list order, so the small one at the end lies over the larger ones. The
    // root's blue shows where none reaches.
    for (const Blob& blob : blobs) {
        Ref<CAShapeLayer> shape = CAShapeLayer::layer();
        shape->setFrame({ {}, screenSize });
        // The ellipse's box is the centre less the radius, twice the radius wide: the first blob
        // starts at (-200, -140) and is 520 points across, running off the screen's top and left.
        shape->setPath(CGPathCreateWithEllipseInRect(
            { { blob.x - blob.radius, blob.y - blob.radius }, { 2 * blob.radius, 2 * blob.radius } }, nullptr));
        shape->setFillColor(rgb(blob.hue.r, blob.hue.g, blob.hue.b));
        root->addSublayer(shape);
    }
    // The colour fields melt into one another under a wide blur.
    Ref<CABackdropLayer> soften = CABackdropLayer::layer();
    soften->setFrame({ {}, screenSize });
    soften->setBlurRadius(60);
    soften->setSaturation(1.1);
    // Added last, because a backdrop layer works on what lies beneath it; blobs added after it
    // would keep hard edges.
    root->addSublayer(soften);
    return quartz::renderLayerToImage(root.get(), scale, true);
}

// Sublayers are added from back to front: the wallpaper, the icons with their names, the clock,
// then the dock and its icons.
Ref<CALayer> makeHomeScreen(CGImage* wallpaper)
{
    Ref<CALayer> root = plain({ {}, screenSize });
    Ref<CALayer> paper = plain({ {}, screenSize });
    paper->setContents(wallpaper);
    paper->setContentsGravity(CALayerContentsGravity::ResizeAspectFill);
    root->addSublayer(paper);

    Ref<CGColor> white = rgb(1, 1, 1);
    // Four columns of 60-point icons, 27 points apart, starting under the status bar.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Counts along the rows from 0 to 11. Since the glyph is chosen by index modulo 4,
            // icons in the same column share a glyph.
            int index = row * 4 + column;
            // The step of 87 is an icon's 60 points plus the gap of 27. Index 6, in row 1 and
            // column 2, lands at (201, 176).
            double x = 27 + column * 87;
            double y = 76 + row * 100;
            root->addSublayer(icon({ { x, y }, { 60, 60 } }, index));
            // This frame is provisional: the layer has to exist with its font before the name can
            // be measured in that font.
            Ref<CATextLayer> name = text({ { x - 8, y + 64 }, { 76, 16 } }, iconNames[index], 12, quartz::FontWeight::Regular, white.get());
            double width = quartz::measureText(iconNames[index], name->font()).width;
            // Centres the name under the icon, whose middle is at x + 30. A name 40 points wide
            // under the first icon starts at 27 + 30 - 20 = 37.
            name->setFrame({ { x + 30 - width / 2, y + 64 }, { width, 16 } });
            root->addSublayer(name);
        }
    }
    Ref<CATextLayer> clock = text({ { 36, 14 }, { 60, 22 } }, "9:41", 17, quartz::FontWeight::Semibold, white.get());
    root->addSublayer(clock);

    // The dock: a rounded plate of ultra-thin material with four icons.
    Ref<CABackdropLayer> dock = backdrop({ { 12, 738 }, { 366, 94 } }, 6, 32);
    // The dock goes in before its icons, so that they are drawn over the material and are not
    // blurred by it.
    root->addSublayer(dock);
    // The indices 1, 4, 7 and 10 give four different colours and, modulo 4, each glyph once.
    for (int i = 0; i < 4; ++i)
        root->addSublayer(icon({ { 31 + i * 87.0, 755 }, { 60, 60 } }, i * 3 + 1));
    return root;
}

// Even indices go left and odd ones right, and halving the index gives the row: tile 3 is at (205,
// 320). A tile is 140 high in a 200-point row, which leaves 60 points for its caption.
CGRect sampleTile(int index)
{
    // Two columns of 165 points, 20 in from each side; rows of 200 points from 120 down.
    return { { index % 2 == 0 ? 20.0 : 205.0, 120.0 + 200.0 * (index / 2) }, { 165, 140 } };
}

// The index is not wrapped and must be below sampleTileCount. The order has to match the tiles
// that makeSampleSheet fills.
const char* sampleCaption(int index)
{
    static const char* const captions[sampleTileCount] = {
        "Backdrop blur, rounded",
        "Shadow, masked picture",
        "Symbols in their tints",
        "Text at three weights",
        "Opacity of a group",
        "A turned layer",
    };
    return captions[index];
}

Tint symbolTint(int index)
{
    constexpr Tint tints[] = { { 1, 1, 1, 1 }, { 1, 0.8, 0, 1 }, { 0.35, 0.85, 1, 1 }, { 1, 0.45, 0.6, 1 } };
    return tints[index % 4];
}

const char* symbolName(int index) { return glyphs[index % 4]; }

// Sets four symbols two by two in tile 2, centred at the quarter and three-quarter points of its
// width and height. Index 3 is centred on (143.75, 425), so its frame starts at (123.75, 405).
CGRect symbolFrame(int index)
{
    CGRect tile = sampleTile(2);
    CGPoint centre { tile.origin.x + tile.size.width * (index % 2 == 0 ? 0.25 : 0.75), tile.origin.y + (index < 2 ? 35.0 : 105.0) };
    return { { centre.x - 20, centre.y - 20 }, { 40, 40 } };
}

// Steps through the icon colours by three, so neighbouring squares differ clearly; the colours
// repeat from index 4. Alpha stays 1 because the group layer carries the transparency.
Tint groupColour(int index)
{
    const Hue& hue = iconColours[(index * 3) % 12];
    return { hue.r, hue.g, hue.b, 1 };
}

// Relative to the group's corner, not the screen. Each step of 40 by 25 is shorter than the
// 70-point side, so neighbours overlap; index 2 ends at (160, 130), just inside the 165 by 140
// tile.
CGRect groupSquare(int index) { return { { 10.0 + 40 * index, 10.0 + 25 * index }, { 70, 70 } }; }

CGRect turnedFrame()
{
    CGRect tile = sampleTile(5);
    return { { CGRectGetMidX(tile) - 45, CGRectGetMidY(tile) - 45 }, { 90, 90 } };
}

// The array is static, so the pointer stays valid after the return and the caller must not free
// it. The last number of each line is its top, measured from the tile's top edge.
const SampleLine* sampleLines()
{
    static const SampleLine lines[sampleLineCount] = {
        { "Regular 17", 17, quartz::FontWeight::Regular, { 1, 1, 1, 1 }, 18 },
        { "Semibold 20", 20, quartz::FontWeight::Semibold, { 1, 1, 1, 1 }, 54 },
        { "Bold 24", 24, quartz::FontWeight::Bold, { 1, 0.8, 0, 1 }, 92 },
    };
    return lines;
}

// Fills the tiles in index order over the dimming layer, then adds the captions. The order matters
// for the backdrop plates, which must come before whatever is meant to stay sharp on them.
Ref<CALayer> makeSampleSheet(CGImage* picture)
{
    Ref<CALayer> root = plain({ {}, screenSize });
    Ref<CGColor> white = rgb(1, 1, 1);

    // The screen under the sheet, dimmed so that the captions read.
    Ref<CALayer> dim = plain({ {}, screenSize }, rgb(0, 0, 0));
    dim->setOpacity(0.35);
    root->addSublayer(dim);
    CGSize titleSize = quartz::measureText(sampleTitle, { .pointSize = 28, .weight = quartz::FontWeight::Semibold });
    root->addSublayer(text({ { 20, 62 }, titleSize }, sampleTitle, 28, quartz::FontWeight::Semibold, white));

    // A rounded plate of the regular material over the screen.
    CGRect tile = sampleTile(0);
    root->addSublayer(backdrop(tile, 4, 20));

    // A plate casting a soft shadow, under a picture cut to the same rounded shape.
    tile = sampleTile(1);
    // The shadow needs a layer of its own: clipping the picture to its rounded corners would also
    // cut off a shadow cast by the same layer.
    Ref<CALayer> plate = plain(tile, rgb(0.667, 0.667, 0.667), 15);
    plate->setShadowColor(rgb(0, 0, 0));
    plate->setShadowOpacity(0.5);
    plate->setShadowRadius(10);
    root->addSublayer(plate);
    Ref<CALayer> shot = plain(tile, nullptr, 15);
    shot->setContents(picture);
    shot->setContentsGravity(CALayerContentsGravity::ResizeAspectFill);
    shot->setMasksToBounds(true);
    root->addSublayer(shot);

    // The system symbols, each in a tint of its own, on the ultra-thin material.
    tile = sampleTile(2);
    root->addSublayer(backdrop(tile, 6, 20));
    for (int i = 0; i < symbolCount; ++i) {
        Tint tint = symbolTint(i);
        root->addSublayer(symbol(symbolFrame(i), symbolName(i), rgb(tint.red, tint.green, tint.blue)));
    }

    // Text at three sizes and weights on a dark plate.
    tile = sampleTile(3);
    root->addSublayer(plain(tile, rgb(0, 0, 0, 0.35), 20));
    const SampleLine* lines = sampleLines();
    for (int i = 0; i < sampleLineCount; ++i) {
        quartz::FontDescription font { .pointSize = lines[i].size, .weight = lines[i].weight };
        // Measured with the same size and weight the layer is given below, so the frame fits the
        // line.
        CGSize size = quartz::measureText(lines[i].text, font);
        Tint colour = lines[i].colour;
        root->addSublayer(text({ { tile.origin.x + 14, tile.origin.y + lines[i].top }, size }, lines[i].text, lines[i].size,
            lines[i].weight, rgb(colour.red, colour.green, colour.blue).get()));
    }

    // Three overlapping squares drawn as one group at 0.6: where they overlap, the front one
    // hides the others as it would at full opacity.
    tile = sampleTile(4);
    Ref<CALayer> group = plain(tile);
    // Opacity is set on the parent and the squares stay opaque; set on each square instead, it
    // would let the ones behind show through.
    group->setOpacity(groupOpacity);
    for (int i = 0; i < groupSquareCount; ++i) {
        Tint colour = groupColour(i);
        group->addSublayer(plain(groupSquare(i), rgb(colour.red, colour.green, colour.blue), 12));
    }
    root->addSublayer(group);

    // An icon turned by 15 degrees about its centre.
    Ref<CALayer> turned = plain(turnedFrame(), nullptr, 20);
    turned->setContents(makeIconImage(turnedIcon, 3));
    turned->setMasksToBounds(true);
    // The rotation comes after the frame has been set, since a frame assigned to a turned layer
    // would describe its bounding box and change its size.
    turned->setAffineTransform(CGAffineTransformMakeRotation(turnedAngle));
    root->addSublayer(turned);

    for (int i = 0; i < sampleTileCount; ++i) {
        CGRect below = sampleTile(i);
        CGSize size = quartz::measureText(sampleCaption(i), { .pointSize = 13 });
        // Each caption starts 8 points under its tile, level with the tile's left edge: for tile 0
        // that is 120 + 140 + 8 = 268.
        root->addSublayer(
            text({ { below.origin.x, CGRectGetMaxY(below) + 8 }, size }, sampleCaption(i), 13, quartz::FontWeight::Regular, white.get()));
    }
    return root;
}

}
