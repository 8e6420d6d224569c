// Contents: images fitted by the gravity, template images and system symbols in the tint,
// and text set where its layer is.

#include "ImageSurface.h"
#include "RenderTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace rendertest;

// A 4 by 2 pixel image at scale 1 of four columns: green, red, blue, yellow.
Ref<CGImage> fourColumns()
{
    Ref<CGImage> image = CGImage::create({ 4, 2 }, 1, true);
    Ref<CGContext> context = CGContext::create(image.get());
    const Ref<CGColor> colours[] = { rgb(0, 1, 0), rgb(1, 0, 0), rgb(0, 0, 1), rgb(1, 1, 0) };
    for (int i = 0; i < 4; ++i)
        context->fillRect({ { static_cast<double>(i), 0 }, { 1, 2 } }, colours[i].get());
    return image;
}

// Colours are probed at the middle of the image's pixels, where bilinear enlarging still mixes
// in a little of the neighbours.
constexpr int mixed = 16;

TEST(RenderContents, AspectFillCropsAndAspectFitLetterboxes)
{
    Ref<CGImage> columns = fourColumns();
    // A 20-point square view at (10, 10) in a 40-point root, at scale 2.
    auto drawn = [&](CALayerContentsGravity gravity) {
        Ref<CALayer> root = layer({ { 0, 0 }, { 40, 40 } });
        Ref<CALayer> view = layer({ { 10, 10 }, { 20, 20 } });
        view->setContents(columns);
        view->setContentsGravity(gravity);
        view->setMasksToBounds(true);
        root->addSublayer(view);
        return draw(root.get(), 2);
    };
    // Fill: 40 by 20 points, from x = 0 to 40: each column 10 points; only red and blue (x 10
    // to 30) are inside the view.
    Ref<CGImage> fill = drawn(CALayerContentsGravity::ResizeAspectFill);
    EXPECT_TRUE(near(pixel(*fill, 30, 40), red, mixed));
    EXPECT_TRUE(near(pixel(*fill, 50, 40), blue, mixed));
    EXPECT_TRUE(near(pixel(*fill, 30, 21), red, mixed)) << "the height is filled to the top edge";
    EXPECT_TRUE(near(pixel(*fill, 10, 40), clear, 0)) << "green is cut off";
    EXPECT_TRUE(near(pixel(*fill, 70, 40), clear, 0)) << "yellow is cut off";

    // Fit: 20 by 10 points, centred: columns of 5 points from y 15 to 25, nothing above or
    // below.
    Ref<CGImage> fit = drawn(CALayerContentsGravity::ResizeAspect);
    EXPECT_TRUE(near(pixel(*fit, 25, 40), green, mixed));
    EXPECT_TRUE(near(pixel(*fit, 35, 40), red, mixed));
    EXPECT_TRUE(near(pixel(*fit, 45, 40), blue, mixed));
    EXPECT_TRUE(near(pixel(*fit, 55, 40), yellow, mixed));
    EXPECT_TRUE(near(pixel(*fit, 35, 26), clear, 0)) << "the band above";
    EXPECT_TRUE(near(pixel(*fit, 35, 54), clear, 0)) << "the band below";
    EXPECT_TRUE(near(pixel(*fit, 35, 32), red, mixed));

    // Resize stretches the columns over the whole square.
    Ref<CGImage> resize = drawn(CALayerContentsGravity::Resize);
    EXPECT_TRUE(near(pixel(*resize, 24, 22), green, mixed));
    EXPECT_TRUE(near(pixel(*resize, 56, 58), yellow, mixed));
}

TEST(RenderContents, AnImageMaskedToRoundedBoundsIsCutToTheCurve)
{
    Ref<CGImage> columns = fourColumns();
    Ref<CALayer> root = layer({ { 0, 0 }, { 20, 20 } });
    Ref<CALayer> disc = layer({ { 0, 0 }, { 20, 20 } });
    disc->setContents(columns);
    disc->setCornerRadius(10);
    disc->setMasksToBounds(true);
    root->addSublayer(disc);
    Ref<CGImage> image = draw(root.get(), 2);
    EXPECT_EQ(pixel(*image, 1, 1).a, 0) << "outside the disc";
    EXPECT_EQ(pixel(*image, 38, 38).a, 0);
    EXPECT_TRUE(near(pixel(*image, 15, 20), red, mixed));

    // Without masking, the corner radius leaves the image whole.
    disc->setMasksToBounds(false);
    image = draw(root.get(), 2);
    EXPECT_TRUE(near(pixel(*image, 1, 1), green, mixed));
}

TEST(RenderContents, ScaledImagesFollowChangesToTheirPixels)
{
    // The renderer keeps a resampled copy of an image drawn at another size; a change to the
    // image's pixels must show at the next drawing.
    Ref<CGImage> columns = fourColumns();
    Ref<CALayer> root = layer({ { 0, 0 }, { 40, 20 } });
    root->setContents(columns);
    EXPECT_TRUE(near(pixel(*draw(root.get(), 1), 5, 10), green, mixed));
    Ref<CGContext> context = CGContext::create(columns.get());
    context->fillRect({ { 0, 0 }, { 1, 2 } }, rgb(1, 0, 1).get());
    EXPECT_TRUE(near(pixel(*draw(root.get(), 1), 5, 10), magenta, mixed)) << "the new colour, not the kept copy";
}

TEST(RenderContents, ATurnedImageTurnsWithItsLayer)
{
    // Half a turn puts the green column on the right and the yellow one on the left.
    Ref<CGImage> columns = fourColumns();
    Ref<CALayer> root = layer({ { 0, 0 }, { 40, 20 } });
    Ref<CALayer> picture = layer({ { 0, 0 }, { 40, 20 } });
    picture->setContents(columns);
    picture->setAffineTransform(CGAffineTransformMakeRotation(M_PI));
    root->addSublayer(picture);
    Ref<CGImage> image = draw(root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 35, 10), green, mixed));
    EXPECT_TRUE(near(pixel(*image, 5, 10), yellow, mixed));
}

TEST(RenderContents, TemplateImagesAreFilledWithTheTint)
{
    // Half-transparent grey in the left half of the image: as a template only its coverage
    // counts, so the left half is drawn in the tint at half strength and the right half not.
    Ref<CGImage> mask = CGImage::create({ 2, 1 }, 1);
    CGContext::create(mask.get())->fillRect({ { 0, 0 }, { 1, 1 } }, rgb(0.3, 0.3, 0.3, 0.5).get());
    Ref<CALayer> root = layer({ { 0, 0 }, { 20, 10 } });
    root->setContents(mask);
    root->setContentsTintColor(rgb(0, 0, 1));
    Ref<CGImage> image = draw(root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 3, 5), atOpacity(blue, 0.5), 2));
    EXPECT_EQ(pixel(*image, 17, 5).a, 0);
}

// Where each symbol has ink and where it has none, in its unit box.
struct SymbolProbe {
    const char* name;
    CGPoint inked[2];
    CGPoint blank[2];
};

const SymbolProbe symbolProbes[] = {
    { "xmark", { { 0.5, 0.5 }, { 0.25, 0.25 } }, { { 0.5, 0.2 }, { 0.2, 0.5 } } },
    { "arrow.left", { { 0.5, 0.5 }, { 0.3, 0.35 } }, { { 0.5, 0.3 }, { 0.7, 0.7 } } },
    { "magnifyingglass", { { 0.68, 0.41 }, { 0.8, 0.8 } }, { { 0.41, 0.41 }, { 0.2, 0.85 } } },
    { "square.stack.3d.down.right", { { 0.36, 0.36 }, { 0.86, 0.86 } }, { { 0.9, 0.1 }, { 0.1, 0.9 } } },
};

TEST(RenderContents, SymbolsAreTemplatesDrawnInTheTint)
{
    for (const SymbolProbe& probe : symbolProbes) {
        SCOPED_TRACE(probe.name);
        // A 24-point symbol on black: a white tint draws it white, and nothing of any other
        // colour appears.
        Ref<CALayer> root = layer({ { 0, 0 }, { 24, 24 } }, rgb(0, 0, 0));
        Ref<CALayer> glyph = layer({ { 0, 0 }, { 24, 24 } });
        glyph->setContentsSymbol(probe.name);
        glyph->setContentsTintColor(rgb(1, 1, 1));
        root->addSublayer(glyph);
        Ref<CGImage> image = draw(root.get(), 3, true);
        auto at = [&](CGPoint unit) { return pixel(*image, static_cast<int>(unit.x * 72), static_cast<int>(unit.y * 72)); };
        for (CGPoint p : probe.inked)
            EXPECT_TRUE(near(at(p), white, 8)) << "ink at " << p.x << "," << p.y;
        for (CGPoint p : probe.blank)
            EXPECT_TRUE(near(at(p), black, 8)) << "no ink at " << p.x << "," << p.y;
        int inked = 0;
        for (int y = 0; y < 72; ++y) {
            for (int x = 0; x < 72; ++x) {
                Pixel p = pixel(*image, x, y);
                ASSERT_TRUE(p.r == p.g && p.g == p.b) << "only white on black, pixel " << x << "," << y << " is " << p;
                inked += p.r > 128;
            }
        }
        EXPECT_GT(inked, 72 * 72 / 20) << "a glyph of some weight";

        // Another tint, at the layer's opacity.
        glyph->setContentsTintColor(rgb(1, 0, 0));
        glyph->setOpacity(0.5);
        image = draw(root.get(), 3, true);
        EXPECT_TRUE(near(at(probe.inked[0]), over(atOpacity(red, 0.5), black), 8));
    }
}

TEST(RenderContents, SymbolsFitTheLargestSquareOfTheirView)
{
    // In a 48 by 24 view the cross is drawn in the 24-point square in its middle.
    Ref<CALayer> root = layer({ { 0, 0 }, { 48, 24 } });
    Ref<CALayer> glyph = layer({ { 0, 0 }, { 48, 24 } });
    glyph->setContentsSymbol("xmark");
    glyph->setContentsTintColor(rgb(1, 1, 1));
    root->addSublayer(glyph);
    Ref<CGImage> image = draw(root.get(), 1);
    EXPECT_GT(pixel(*image, 24, 12).a, 200) << "the crossing, in the middle";
    EXPECT_GT(pixel(*image, 12 + 6, 6).a, 200) << "a stroke a quarter in";
    for (int y = 0; y < 24; ++y) {
        for (int x : { 0, 5, 10, 37, 42, 47 })
            EXPECT_EQ(pixel(*image, x, y).a, 0) << "beside the square, pixel " << x << "," << y;
    }
    // An unknown name draws nothing.
    glyph->setContentsSymbol("no.such.symbol");
    image = draw(root.get(), 1);
    EXPECT_EQ(pixel(*image, 24, 12).a, 0);
    EXPECT_TRUE(quartz::isSystemSymbol("magnifyingglass"));
    EXPECT_FALSE(quartz::isSystemSymbol("no.such.symbol"));
    EXPECT_EQ(quartz::systemSymbolNames().size(), 4u);
}

TEST(RenderContents, TextIsDrawnWhereItsLayerIs)
{
    // Black text on white in a 100 by 30 layer at (30, 20): the ink starts at the layer's left
    // edge, is centred in its height, and nothing is drawn elsewhere.
    Ref<CALayer> root = layer({ { 0, 0 }, { 200, 80 } }, rgb(1, 1, 1));
    Ref<CATextLayer> label = CATextLayer::layer();
    label->setFrame({ { 30, 20 }, { 100, 30 } });
    label->setString("Hello");
    label->setFont({ .pointSize = 17 });
    root->addSublayer(label);
    for (double scale : { 1.0, 3.0 }) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        Ref<CGImage> image = draw(root.get(), scale, true);
        double left = 1e9, right = -1, top = 1e9, bottom = -1;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x) {
                if (pixel(*image, x, y).r < 128) {
                    left = std::min(left, x / scale);
                    right = std::max(right, (x + 1) / scale);
                    top = std::min(top, y / scale);
                    bottom = std::max(bottom, (y + 1) / scale);
                }
            }
        }
        ASSERT_GE(right, 0) << "some ink";
        EXPECT_GE(left, 30);
        EXPECT_LT(left, 33) << "from the left edge (the H's stem sits close to it)";
        EXPECT_LT(right, 30 + quartz::measureText("Hello", label->font()).width + 1);
        EXPECT_GT(right - left, 30) << "five letters of 17 points";
        // The capitals stand about 12 points tall on a line centred at 35.
        EXPECT_GE(top, 20);
        EXPECT_LE(bottom, 50);
        EXPECT_NEAR((top + bottom) / 2, 35, 3.5);
    }
    // A foreground colour is used as it is.
    label->setForegroundColor(rgb(1, 0, 0));
    Ref<CGImage> image = draw(root.get(), 2, true);
    bool redInk = false;
    for (int x = 60; x < 120 && !redInk; ++x) {
        for (int y = 50; y < 90 && !redInk; ++y) {
            Pixel p = pixel(*image, x, y);
            redInk = p.r > 240 && p.g < 40 && p.b < 40;
        }
    }
    EXPECT_TRUE(redInk);
}

// A line wider than its layer: without truncation it runs on past the right edge; truncated at
// the end it is cut to the layer's width, an ellipsis standing at the end of what is left.
TEST(RenderContents, TruncatedTextEndsInsideItsLayer)
{
    Ref<CALayer> root = layer({ { 0, 0 }, { 300, 60 } }, rgb(1, 1, 1));
    Ref<CATextLayer> label = CATextLayer::layer();
    label->setFrame({ { 20, 10 }, { 80, 30 } });
    label->setString("com.example.enterprise.productivity");
    label->setFont({ .pointSize = 16 });
    root->addSublayer(label);
    ASSERT_GT(quartz::measureText(label->string(), label->font()).width, 150);
    auto inkRight = [&] {
        Ref<CGImage> image = draw(root.get(), 2, true);
        double right = -1;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x) {
                if (pixel(*image, x, y).r < 128)
                    right = std::max(right, (x + 1) / 2.0);
            }
        }
        return right;
    };
    EXPECT_GT(inkRight(), 150) << "untruncated, the line runs past the layer";
    label->setTruncationMode(CATextLayerTruncationMode::End);
    double right = inkRight();
    EXPECT_LE(right, 100) << "cut to the layer's width";
    EXPECT_GT(right, 90) << "the ellipsis stands near the right edge";
}

TEST(RenderContents, ShapeLayersFillThenStrokeTheirPath)
{
    // A 20-point square path filled blue and stroked red 4 points wide, centred on the path.
    Ref<CALayer> root = layer({ { 0, 0 }, { 40, 40 } });
    Ref<CAShapeLayer> shape = CAShapeLayer::layer();
    shape->setFrame({ { 0, 0 }, { 40, 40 } });
    shape->setPath(CGPathCreateWithRect({ { 10, 10 }, { 20, 20 } }, nullptr));
    shape->setFillColor(rgb(0, 0, 1));
    shape->setStrokeColor(rgb(1, 0, 0));
    shape->setLineWidth(4);
    root->addSublayer(shape);
    Ref<CGImage> image = draw(root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 20, 20), blue, 0));
    EXPECT_TRUE(near(pixel(*image, 9, 20), red, 0)) << "outer half of the stroke";
    EXPECT_TRUE(near(pixel(*image, 11, 20), red, 0)) << "inner half, over the fill";
    EXPECT_TRUE(near(pixel(*image, 6, 20), clear, 0));
    shape->setFillColor(nullptr);
    image = draw(root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 20, 20), clear, 0)) << "no fill";
}

}
