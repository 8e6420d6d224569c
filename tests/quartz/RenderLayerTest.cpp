// The renderer's geometry and compositing: rounded corners and masking, opacity groups,
// transforms about the anchor point, sublayer order, what is skipped, and presentation values.

#include "Render/ShapeMasks.h"
#include "RenderTestSupport.h"

#include <cairo.h>

#include <cmath>

namespace {

using namespace rendertest;

TEST(RenderLayer, RoundedMaskedCornerIsTransparentOutsideTheCurve)
{
    // A card of 40 points with a corner radius of 10, masking a sublayer that overflows it on
    // every side, drawn at scale 2: the corner's circle has its centre 20 pixels in from each
    // edge of the card and a radius of 20 pixels.
    Ref<CALayer> root = layer({ { 0, 0 }, { 60, 60 } });
    Ref<CALayer> card = layer({ { 10, 10 }, { 40, 40 } }, rgb(1, 0, 0));
    card->setCornerRadius(10);
    card->setMasksToBounds(true);
    card->addSublayer(layer({ { -10, -10 }, { 60, 60 } }, rgb(0, 0, 1)));
    root->addSublayer(card);
    Ref<CGImage> image = draw(root.get(), 2);

    const double cx = 40, cy = 40, radius = 20; // the top-left corner's circle, in pixels
    int outside = 0, inside = 0;
    for (int y = 20; y < 40; ++y) {
        for (int x = 20; x < 40; ++x) {
            double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y << " at " << distance << " from the centre");
            if (distance > radius + 1) {
                EXPECT_TRUE(near(pixel(*image, x, y), clear, 0));
                ++outside;
            } else if (distance < radius - 1) {
                EXPECT_TRUE(near(pixel(*image, x, y), blue, 1)) << "the sublayer shows inside the curve";
                ++inside;
            }
        }
    }
    EXPECT_GT(outside, 20);
    EXPECT_GT(inside, 200);
    // The overflowing sublayer is cut at the straight edges too.
    EXPECT_TRUE(near(pixel(*image, 60, 10), clear, 0)) << "above the card";
    EXPECT_TRUE(near(pixel(*image, 60, 21), blue, 1)) << "just inside its top edge";
    EXPECT_TRUE(near(pixel(*image, 101, 60), clear, 0)) << "right of the card";
}

TEST(RenderLayer, RoundedBackgroundWithoutMaskingStillRoundsAndLetsSublayersOut)
{
    Ref<CALayer> root = layer({ { 0, 0 }, { 60, 60 } });
    Ref<CALayer> card = layer({ { 10, 10 }, { 40, 40 } }, rgb(1, 0, 0));
    card->setCornerRadius(10);
    card->addSublayer(layer({ { 35, 35 }, { 20, 20 } }, rgb(0, 0, 1)));
    root->addSublayer(card);
    Ref<CGImage> image = draw(root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 10, 10), clear, 0)) << "the background's own corner is round";
    EXPECT_TRUE(near(pixel(*image, 30, 30), red, 0));
    EXPECT_TRUE(near(pixel(*image, 58, 58), blue, 0)) << "a sublayer past the bounds is drawn when nothing masks";
}

TEST(RenderLayer, RoundedBackgroundsMatchTheirOutlineWhereverTheyLand)
{
    // Rounded backgrounds are drawn through kept masks of their shape; wherever a card lands
    // within a pixel, at whatever scale, it must cover what cairo's own fill of the outline
    // covers (within rounding).
    struct Case {
        CGPoint origin;
        double scale;
    } cases[] = { { { 10, 7 }, 1 }, { { 10.3, 7.7 }, 3 }, { { 0.05, 0.95 }, 2 }, { { 3.5, 2.25 }, 3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.origin.x << "," << c.origin.y << " scale " << c.scale);
        CGRect card { c.origin, { 100, 60 } };
        Ref<CALayer> root = layer({ { 0, 0 }, { 120, 80 } });
        Ref<CALayer> rounded = layer(card, rgb(0, 0, 1));
        rounded->setCornerRadius(12);
        root->addSublayer(rounded);
        Ref<CGImage> image = draw(root.get(), c.scale);

        // The outline filled by cairo into a surface of the same pixels.
        cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_A8, image->pixelWidth(), image->pixelHeight());
        cairo_t* cr = cairo_create(expected);
        cairo_scale(cr, c.scale, c.scale);
        double x = card.origin.x, y = card.origin.y, w = card.size.width, h = card.size.height, r = 12;
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(expected);
        const unsigned char* coverage = cairo_image_surface_get_data(expected);
        int stride = cairo_image_surface_get_stride(expected);
        int worst = 0;
        for (int py = 0; py < image->pixelHeight(); ++py) {
            for (int px = 0; px < image->pixelWidth(); ++px)
                worst = std::max(worst, std::abs(pixel(*image, px, py).a - coverage[py * stride + px]));
        }
        cairo_surface_destroy(expected);
        EXPECT_LE(worst, 20) << "the most any pixel's coverage differs by";
        EXPECT_EQ(pixel(*image, static_cast<int>((x + w / 2) * c.scale), static_cast<int>((y + h / 2) * c.scale)).b, 255);
    }
}

TEST(RenderLayer, KeptShapeMasksStayWithinTheCompositorsBudget)
{
    // Rounded cards of 300 by 300 pixels, each of another size, make masks of about 90 kB;
    // 16 MB hold fewer than 200 of them, and the newest is always there to be drawn.
    constexpr std::size_t budget = 16u << 20;
    quartz::Compositor compositor(budget);
    Ref<CALayer> root = layer({ { 0, 0 }, { 110, 110 } });
    Ref<CALayer> card = layer({ { 0, 0 }, { 100, 100 } }, rgb(0, 0, 1));
    card->setCornerRadius(20);
    root->addSublayer(card);
    for (int i = 0; i < 200; ++i) {
        card->setBounds({ { 0, 0 }, { 100 + i * 0.05, 100 } });
        Ref<CGImage> image = draw(compositor, root.get(), 3);
        ASSERT_EQ(pixel(*image, 150, 150).b, 255) << "card " << i;
        ASSERT_EQ(pixel(*image, 1, 1).a, 0) << "card " << i << ": its corner is still round";
        ASSERT_LE(compositor.statistics().cacheBytes, budget) << "card " << i;
    }
    EXPECT_EQ(compositor.statistics().shapeMasksKept, 200u) << "every size made its mask";
    EXPECT_GT(compositor.statistics().cacheBytes, budget / 2) << "and kept as many as fit";
}

TEST(RenderLayer, HalfOpacityWithAChildIsOneGroup)
{
    // Red with a blue child over white, the red layer at half opacity. Drawn as a group, the
    // overlap is half blue over white: (127.5, 127.5, 255). Drawn layer by layer it would be
    // half blue over half red over white: (127.5, 63.75, 191.25).
    Ref<CALayer> root = layer({ { 0, 0 }, { 30, 30 } }, rgb(1, 1, 1));
    Ref<CALayer> parent = layer({ { 0, 0 }, { 20, 20 } }, rgb(1, 0, 0));
    parent->setOpacity(0.5);
    parent->addSublayer(layer({ { 10, 10 }, { 20, 20 } }, rgb(0, 0, 1)));
    root->addSublayer(parent);
    Ref<CGImage> image = draw(root.get(), 1, true);
    EXPECT_TRUE(near(pixel(*image, 15, 15), over(atOpacity(blue, 0.5), white), 2))
        << "the overlap: the child hides the parent inside the group";
    EXPECT_TRUE(near(pixel(*image, 5, 5), over(atOpacity(red, 0.5), white), 2)) << "the parent alone";
    EXPECT_TRUE(near(pixel(*image, 25, 25), over(atOpacity(blue, 0.5), white), 2))
        << "the child outside its parent, at the group's opacity";
    EXPECT_TRUE(near(pixel(*image, 25, 5), white, 0));
}

TEST(RenderLayer, TranslucentLeafTakesItsOpacityDirectly)
{
    Ref<CALayer> root = layer({ { 0, 0 }, { 10, 10 } }, rgb(1, 1, 1));
    Ref<CALayer> veil = layer({ { 0, 0 }, { 10, 10 } }, rgb(0, 0, 0));
    veil->setOpacity(0.25);
    root->addSublayer(veil);
    Ref<CGImage> image = draw(root.get(), 1, true);
    EXPECT_TRUE(near(pixel(*image, 5, 5), over(atOpacity(black, 0.25), white), 1));
}

TEST(RenderLayer, TransformsTurnAndScaleAboutTheAnchorPoint)
{
    struct Case {
        const char* name;
        CGPoint anchor;
        CGAffineTransform transform;
        CGRect expected; // the pixels covered, computed by hand
    } cases[] = {
        // A 20-point square positioned at (50, 50).
        { "scale 2 about the centre", { 0.5, 0.5 }, CGAffineTransformMakeScale(2, 2), { { 30, 30 }, { 40, 40 } } },
        { "scale 2 about the top-left corner", { 0, 0 }, CGAffineTransformMakeScale(2, 2), { { 50, 50 }, { 40, 40 } } },
        { "half a turn about the bottom-right corner", { 1, 1 }, CGAffineTransformMakeRotation(M_PI), { { 50, 50 }, { 20, 20 } } },
        { "moved", { 0.5, 0.5 }, CGAffineTransformMakeTranslation(-20, 10), { { 20, 50 }, { 20, 20 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CALayer> root = layer({ { 0, 0 }, { 100, 100 } });
        Ref<CALayer> square = layer({ { 0, 0 }, { 20, 20 } }, rgb(1, 0, 0));
        square->setAnchorPoint(c.anchor);
        square->setPosition({ 50, 50 });
        square->setAffineTransform(c.transform);
        root->addSublayer(square);
        Ref<CGImage> image = draw(root.get(), 1);
        for (int y = 0; y < 100; y += 2) {
            for (int x = 0; x < 100; x += 2) {
                bool covered = CGRectContainsPoint(c.expected, { x + 0.5, y + 0.5 });
                EXPECT_EQ(pixel(*image, x, y).a, covered ? 255 : 0) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(RenderLayer, LaterSublayersAreDrawnInFront)
{
    Ref<CALayer> root = layer({ { 0, 0 }, { 10, 10 } });
    root->addSublayer(layer({ { 0, 0 }, { 10, 10 } }, rgb(1, 0, 0)));
    root->addSublayer(layer({ { 5, 0 }, { 5, 10 } }, rgb(0, 0, 1)));
    Ref<CGImage> image = draw(root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 2, 5), red, 0));
    EXPECT_TRUE(near(pixel(*image, 7, 5), blue, 0));

    // Moving the red one to the front changes what covers the right half.
    root->addSublayer(root->sublayers()[0]);
    image = draw(root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 7, 5), red, 0));
}

TEST(RenderLayer, HiddenTransparentAndCollapsedLayersDrawNothingOfTheirSubtrees)
{
    struct Case {
        const char* name;
        void (*apply)(CALayer&);
    } cases[] = {
        { "hidden", [](CALayer& l) { l.setHidden(true); } },
        { "opacity 0", [](CALayer& l) { l.setOpacity(0); } },
        { "opacity not a number", [](CALayer& l) { l.setOpacity(NAN); } },
        { "scaled to nothing", [](CALayer& l) { l.setAffineTransform(CGAffineTransformMakeScale(0, 0)); } },
        { "flattened", [](CALayer& l) { l.setAffineTransform(CGAffineTransformMakeScale(1, 0)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CALayer> root = layer({ { 0, 0 }, { 20, 20 } });
        Ref<CALayer> parent = layer({ { 0, 0 }, { 20, 20 } }, rgb(1, 0, 0));
        Ref<CALayer> child = layer({ { 0, 0 }, { 20, 20 } }, rgb(0, 0, 1));
        child->setShadowOpacity(1);
        parent->addSublayer(child);
        root->addSublayer(parent);
        c.apply(*parent);
        Ref<CGImage> image = draw(root.get(), 2);
        for (int y = 0; y < 40; y += 3) {
            for (int x = 0; x < 40; x += 3)
                ASSERT_EQ(image->pixelAt(x, y), 0u) << "pixel " << x << "," << y;
        }
    }
}

TEST(RenderLayer, WhatIsTooSmallToMapLeavesTheContextWorking)
{
    // Forty nested layers, each scaled by 1e-5, which can be undone; their product, 1e-200,
    // cannot in doubles. The innermost layers are left out and the context draws on.
    Ref<CALayer> root = layer({ { 0, 0 }, { 10, 10 } });
    CALayer* parent = root.get();
    for (int i = 0; i < 40; ++i) {
        Ref<CALayer> nested = layer({ { 0, 0 }, { 10, 10 } }, i == 39 ? rgb(1, 0, 0).get() : nullptr);
        // Scaled about the top-left corner, so that the nested layers all start at the origin
        // and their extents stay measurable all the way down.
        nested->setAnchorPoint({ 0, 0 });
        nested->setPosition({ 0, 0 });
        nested->setAffineTransform(CGAffineTransformMakeScale(1e-5, 1e-5));
        parent->addSublayer(nested);
        parent = nested.get();
    }
    // So are layers too small for cairo to map their image, symbol or shadow into.
    Ref<CGImage> picture = CGImage::create({ 4, 4 }, 1, true);
    for (int kind = 0; kind < 3; ++kind) {
        Ref<CALayer> speck = layer({ { 0, 0 }, { 1e-170, 1e-170 } }, kind == 2 ? rgb(0, 1, 0).get() : nullptr);
        if (kind == 0)
            speck->setContents(picture);
        if (kind == 1)
            speck->setContentsSymbol("xmark");
        if (kind == 2)
            speck->setShadowOpacity(1);
        // Turned, so that the drawing takes cairo's transforms rather than kept masks.
        speck->setAffineTransform(CGAffineTransformMakeRotation(0.3));
        root->addSublayer(speck);
    }
    root->addSublayer(layer({ { 0, 0 }, { 5, 10 } }, rgb(0, 0, 1)));
    Ref<CGImage> image = CGImage::create({ 10, 10 }, 1);
    Ref<CGContext> context = CGContext::create(image.get());
    EXPECT_TRUE(quartz::renderLayerInContext(root.get(), context.get()));
    EXPECT_TRUE(near(pixel(*image, 2, 5), blue, 0)) << "what comes after is drawn";
    context->fillRect({ { 5, 0 }, { 5, 10 } }, rgb(1, 0, 0).get());
    EXPECT_TRUE(near(pixel(*image, 7, 5), red, 0)) << "and the context still draws";
}

TEST(RenderLayer, DrawsPresentationValuesAtTheClocksTime)
{
    CAClock& clock = CAClock::shared();
    Ref<CALayer> root = layer({ { 0, 0 }, { 40, 10 } });
    Ref<CALayer> box = layer({ { 0, 0 }, { 10, 10 } }, rgb(0, 0, 1));
    root->addSublayer(box);
    {
        CAAnimationScope scope(CAAnimationTiming::basic(1, 0, CAMediaTimingFunction::linear()));
        box->setPosition({ 35, 5 });
        box->setOpacity(0.5);
    }
    // Halfway: the box has moved 15 of its 30 points and is at three quarters opacity.
    clock.advanceBy(0.5);
    Ref<CGImage> image = draw(root.get(), 1);
    EXPECT_EQ(pixel(*image, 3, 5).a, 0) << "left where it started";
    EXPECT_TRUE(near(pixel(*image, 20, 5), atOpacity(blue, 0.75), 2)) << "at its place halfway, at opacity 0.75";
    EXPECT_EQ(pixel(*image, 36, 5).a, 0) << "not at its model place yet";
    clock.advanceBy(0.6);
    image = draw(root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 36, 5), atOpacity(blue, 0.5), 2)) << "at the model values once the animation is over";
}

TEST(RenderLayer, OpacityAboveOneFromASpringIsDrawnAsOne)
{
    CAClock& clock = CAClock::shared();
    Ref<CALayer> root = layer({ { 0, 0 }, { 10, 10 } }, rgb(1, 1, 1));
    Ref<CALayer> veil = layer({ { 0, 0 }, { 10, 10 } }, rgb(0, 0, 0));
    root->addSublayer(veil);
    Ref<CABasicAnimation> overshoot = make<CABasicAnimation>(CALayerProperty::Opacity, 1.3, 1.3, 1.0, 0.0, CAMediaTimingFunction::linear());
    ASSERT_TRUE(veil->addAnimation(overshoot));
    clock.advanceBy(0.25);
    ASSERT_GT(std::get<double>(veil->presentationValue(CALayerProperty::Opacity)), 1);
    Ref<CGImage> image = draw(root.get(), 1, true);
    EXPECT_TRUE(near(pixel(*image, 5, 5), black, 0)) << "fully opaque black, nothing beyond";
    clock.advanceBy(1);
}

TEST(RenderLayer, DrawsALayerInItsOwnCoordinatesAtTheContextsTransform)
{
    // renderLayerInContext leaves out the layer's own position and transform: its bounds land
    // where they are in the context's coordinates, here moved by 5 and 2 points.
    Ref<CALayer> tile = layer({ { 100, 100 }, { 4, 4 } }, rgb(0, 0, 1));
    tile->setBounds({ { 2, 2 }, { 4, 4 } });
    tile->setAffineTransform(CGAffineTransformMakeScale(3, 3));
    Ref<CGImage> image = CGImage::create({ 12, 12 }, 1);
    Ref<CGContext> context = CGContext::create(image.get());
    context->translateCTM(5, 2);
    EXPECT_TRUE(quartz::renderLayerInContext(tile.get(), context.get()));
    // Bounds (2, 2, 4, 4) moved by (5, 2): pixels 7...10 across, 4...7 down.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            bool covered = x >= 7 && x < 11 && y >= 4 && y < 8;
            EXPECT_EQ(pixel(*image, x, y).a, covered ? 255 : 0) << "pixel " << x << "," << y;
        }
    }
    tile->setHidden(true);
    EXPECT_FALSE(quartz::renderLayerInContext(tile.get(), context.get())) << "nothing drawn for a hidden layer";
    EXPECT_FALSE(quartz::renderLayerInContext(nullptr, context.get()));
    EXPECT_FALSE(quartz::renderLayerInContext(tile.get(), nullptr));
}

}
