// A picture of a layer that the compositor's last frame shows as it is now is copied from that
// frame, and the copy is the very picture that drawing the layer from nothing gives. Whatever
// would make the frame's pixels another picture (a change since the frame, another scale or
// place, a layer over it, something showing through it, a group around it, a frame drawn over
// by something else) draws it instead.

#include "RenderTestSupport.h"

#include <quartz/CATextLayer.h>
#include <support/PixelDifference.h>

#include <functional>
#include <string>

namespace {

using namespace rendertest;

constexpr double scale = 2;

// A window of 200 by 200 points: a home screen behind, and a host holding an application's
// opaque screen with rows of rounded bars, a label, a card with a shadow and a picture.
struct Window {
    Ref<CALayer> root = layer(CGRectMake(0, 0, 200, 200), rgb(0, 0, 0).get());
    Ref<CALayer> home = layer(CGRectMake(0, 0, 200, 200), rgb(0.2, 0.4, 0.8).get());
    Ref<CALayer> host = layer(CGRectMake(0, 0, 200, 200));
    Ref<CALayer> screen = layer(CGRectMake(0, 0, 200, 200), rgb(1, 1, 1).get());
    Ref<CATextLayer> label = CATextLayer::layer();
    Ref<CALayer> bar = layer(CGRectMake(60, 80, 110, 12), rgb(0.82, 0.82, 0.84).get());
    Ref<CALayer> card = layer(CGRectMake(20, 120, 90, 50), rgb(0.9, 0.9, 0.95).get());
    Ref<CALayer> picture = layer(CGRectMake(130, 120, 50, 50));
    Ref<CGImage> image = CGImage::create(CGSizeMake(25, 25), 2, true);

    Window()
    {
        home->addSublayer(layer(CGRectMake(20, 20, 60, 60), rgb(1, 0.8, 0).get()));
        root->addSublayer(home.get());
        screen->addSublayer(layer(CGRectMake(0, 0, 200, 50), rgb(0.1, 0.6, 0.3).get()));
        label->setFrame(CGRectMake(12, 14, 150, 24));
        label->setString("Messages");
        label->setFont({ "Inter", 17, quartz::FontWeight::Semibold });
        label->setForegroundColor(rgb(1, 1, 1).get());
        screen->addSublayer(label.get());
        Ref<CALayer> avatar = layer(CGRectMake(12, 70, 32, 32), rgb(0.6, 0.8, 0.7).get());
        avatar->setCornerRadius(16);
        screen->addSublayer(avatar.get());
        bar->setCornerRadius(6);
        screen->addSublayer(bar.get());
        card->setCornerRadius(10);
        card->setShadowOpacity(0.4);
        card->setShadowRadius(5);
        card->setShadowOffset(CGSizeMake(0, 3));
        screen->addSublayer(card.get());
        Ref<CGContext> context = CGContext::create(image.get());
        context->fillRect(CGRectMake(0, 0, 25, 25), rgb(0.3, 0.3, 0.9).get());
        context->fillRect(CGRectMake(4, 4, 10, 8), rgb(1, 0.5, 0).get());
        picture->setContents(image.get());
        picture->setCornerRadius(8);
        picture->setMasksToBounds(true);
        screen->addSublayer(picture.get());
        screen->addSublayer(layer(CGRectMake(0, 110, 200, 0.5), rgb(0.78, 0.78, 0.8, 0.6).get()));
        host->addSublayer(screen.get());
        root->addSublayer(host.get());
    }
};

// The window's frames through one compositor, into an opaque framebuffer.
struct Display {
    Window window;
    quartz::Compositor compositor;
    Ref<CGImage> frame = CGImage::create(CGSizeMake(200, 200), scale, true);
    Ref<CGContext> context = CGContext::create(frame.get());

    void draw() { compositor.renderFrame(window.root.get(), context.get()); }

    // A picture of the host in a transparent image of `size` points at `pictureScale`, taken from
    // the last frame if it can be; `copied` tells whether it was.
    Ref<CGImage> picture(CGSize size, double pictureScale, bool& copied)
    {
        Ref<CGImage> made = CGImage::create(size, pictureScale, false);
        Ref<CGContext> into = CGContext::create(made.get());
        copied = compositor.copyFromLastFrame(window.host.get(), into.get());
        return made;
    }
};

// The host drawn from nothing, by a compositor of its own.
Ref<CGImage> drawnFromNothing(CALayer* host, CGSize size, double pictureScale)
{
    Ref<CGImage> made = CGImage::create(size, pictureScale, false);
    Ref<CGContext> into = CGContext::create(made.get());
    quartz::renderLayerInContext(host, into.get());
    return made;
}

// The frame's pixels as a transparent picture holds them.
Ref<CGImage> frameAsPicture(const CGImage& frame)
{
    Ref<CGImage> made = CGImage::create(frame.size(), frame.scale(), false);
    Ref<CGContext> into = CGContext::create(made.get());
    into->drawImage(CGRectMake(0, 0, frame.size().width, frame.size().height), &frame);
    return made;
}

struct Case {
    const char* name;
    // Applied after a first frame; `redraw` draws a frame after it.
    std::function<void(Display&)> change;
    bool redraw;
    CGSize size;
    double pictureScale;
    bool copies;
};

const CGSize whole = CGSizeMake(200, 200);

TEST(RenderFrameCopy, APictureCopiedFromTheFrameIsThePictureDrawnFromNothing)
{
    const Case cases[] = {
        { "nothing changed since the frame", [](Display&) {}, false, whole, scale, true },
        { "a frame later, the same", [](Display&) {}, true, whole, scale, true },
        // As a card lent to the switcher: the screen taken into a container that masks to its
        // bounds, and masking to its own, which clip nothing at the screen's size.
        { "the screen moved into a container that masks to bounds that clip nothing",
            [](Display& d) {
                Ref<CALayer> deck = layer(CGRectMake(0, 0, 200, 200));
                deck->setMasksToBounds(true);
                d.window.screen->removeFromSuperlayer();
                d.window.screen->setMasksToBounds(true);
                deck->addSublayer(d.window.screen.get());
                d.window.host->addSublayer(deck.get());
            },
            false, whole, scale, true },
        { "a label changed since the frame", [](Display& d) { d.window.label->setString("Mail"); }, false, whole, scale, false },
        { "a bar grew since the frame", [](Display& d) { d.window.bar->setFrame(CGRectMake(60, 80, 120, 12)); }, false, whole, scale,
            false },
        { "the picture's pixels changed since the frame",
            [](Display& d) { CGContext::create(d.window.image.get())->fillRect(CGRectMake(0, 0, 5, 5), rgb(0, 1, 0).get()); }, false, whole,
            scale, false },
        { "another scale of the same pixel size", [](Display&) {}, false, CGSizeMake(100, 100), 2 * scale, false },
        { "the host moved by a point", [](Display& d) { d.window.host->setFrame(CGRectMake(1, 0, 200, 200)); }, true, whole, scale, false },
        { "a layer drawn over the host",
            [](Display& d) { d.window.root->addSublayer(layer(CGRectMake(150, 10, 30, 20), rgb(1, 0, 0, 0.5).get()).get()); }, true, whole,
            scale, false },
        { "the screen lets the home screen through", [](Display& d) { d.window.screen->setBackgroundColor(rgb(1, 1, 1, 0.9).get()); }, true,
            whole, scale, false },
        { "the screen's corners are rounded", [](Display& d) { d.window.screen->setCornerRadius(20); }, true, whole, scale, false },
        { "the host fades as a group", [](Display& d) { d.window.host->setOpacity(0.5); }, true, whole, scale, false },
        { "something else drew into the frame", [](Display& d) { d.context->fillRect(CGRectMake(0, 0, 10, 10), rgb(1, 0, 1).get()); },
            false, whole, scale, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Display display;
        display.draw();
        c.change(display);
        if (c.redraw)
            display.draw();
        bool copied = false;
        Ref<CGImage> picture = display.picture(c.size, c.pictureScale, copied);
        Ref<CGImage> fresh = drawnFromNothing(display.window.host.get(), c.size, c.pictureScale);
        EXPECT_EQ(copied, c.copies);
        EXPECT_EQ(display.compositor.statistics().framesCopied, c.copies ? 1u : 0u);
        if (copied) {
            EXPECT_EQ(support::pixelDifference(*picture, *fresh), "");
        } else {
            // Nothing drawn, and the frame's pixels would not have been the picture.
            EXPECT_EQ(support::pixelDifference(*picture, *CGImage::create(c.size, c.pictureScale, false)), "");
            EXPECT_NE(support::pixelDifference(*frameAsPicture(*display.frame), *fresh), "");
        }
    }
}

}
