// Image contexts and snapshots of views: the stack of contexts, opaque pictures, and
// drawViewHierarchyInRect:afterScreenUpdates: reached through the run time, drawing real views
// (labels, image views, buttons in their states, blur views) after bringing layout up to date.

#include "UIKitTestSupport.h"

#include <quartz/Render/Compositor.h>
#include <runtime/MsgSend.h>
#include <support/ImagePixels.h>
#include <support/PixelDifference.h>
#include <uikit/Graphics/UIGraphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace uikit_test;

using support::Pixel;

// The picture's pixel at a place given in points, at the picture's scale.
Pixel pixelOf(const UIImage& image, double x, double y)
{
    return support::pixel(*image.CGImage(), static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
}

Ref<UIView> viewWithFrame(CGRect frame, UIColor* background = nullptr)
{
    Ref<UIView> view = make<UIView>();
    view->initWithFrame(frame);
    view->setBackgroundColor(background);
    return view;
}

// Sent by selector, so the result type and the argument types written here have to match the
// method's own. The true asks for pending updates to be applied before drawing.
bool snapshot(UIView* view, CGRect rect) { return msgSend<bool>(view, NIM_SEL("drawViewHierarchyInRect:afterScreenUpdates:"), rect, true); }

// A picture of the view at its size, taken as the extension takes one.
Ref<UIImage> pictureOf(UIView* view, double scale, bool opaque = false)
{
    // The size comes from the bounds, and the rectangle below has the same size at the origin, so
    // the view is drawn unscaled wherever its frame lies in its superview.
    CGSize size = view->bounds().size;
    UIGraphicsBeginImageContextWithOptions(size, opaque, scale);
    // An EXPECT, because gtest's ASSERT macros need a function returning void. It also lets a
    // failed snapshot go on to the End below, which keeps the stack balanced.
    EXPECT_TRUE(snapshot(view, CGRectMake(0, 0, size.width, size.height)));
    // Has to come before End, which takes this context off the stack.
    Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return picture;
}

using Snapshots = UIKitTest;

TEST_F(Snapshots, ImageContextsStackAndTheTopOneIsCurrent)
{
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext()) << "no picture without a context";
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(10, 20), false, 2);
    // Kept to compare by identity later: once the inner context has ended, this same one must be
    // current again, not a new one like it.
    CGContext* outer = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->size(), CGSizeMake(10, 20));
    EXPECT_EQ(outer->scale(), 2);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(5, 5), true, 0);
    CGContext* inner = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(inner);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(inner->scale(), UIScreen::mainScreen()->scale()) << "scale 0 is the main screen's";
    Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), CGSizeMake(5, 5));
    // The scale 0 passed to Begin has become the 3 that the fixture configures.
    EXPECT_EQ(picture->scale(), 3);
    EXPECT_TRUE(picture->CGImage()->isOpaque()) << "an opaque context gives opaque pictures";
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    // Opacity belongs to each context: the opaque inner one leaves the outer one as it was begun.
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext()->CGImage()->isOpaque());
    UIGraphicsEndImageContext();
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    UIGraphicsEndImageContext(); // one too many: nothing happens
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
}

TEST_F(Snapshots, AContextThatCannotBeMadeKeepsBeginAndEndPaired)
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), false, 1);
    CGContext* outer = UIGraphicsGetCurrentContext();
    {
        // The capture lives only in this block, so it collects just what the failing Begin
        // reports.
        DiagnosticCapture diagnostics;
        // One empty side is enough to fail: the width is 0 though the height is 10. The failed
        // Begin still takes a place on the stack, so the outer context is hidden until the
        // matching End.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(0, 10), false, 1);
        ASSERT_EQ(diagnostics.lines.size(), 1u);
        EXPECT_NE(diagnostics.lines[0].find("no context"), std::string::npos) << diagnostics.lines[0];
    }
    EXPECT_FALSE(UIGraphicsGetCurrentContext()) << "the empty size has no context";
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    Ref<UIView> view = viewWithFrame(CGRectMake(0, 0, 4, 4), UIColor::redColor());
    // The drawing must not fall through to the outer context, which is still on the stack below.
    EXPECT_FALSE(snapshot(view.get(), CGRectMake(0, 0, 4, 4))) << "nothing to draw into";
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer) << "its End took its own place, not the outer context";
    UIGraphicsEndImageContext();
}

TEST_F(Snapshots, DrawsTheViewsBoundsOntoTheRectangle)
{
    // A 100 by 50 red view with a blue right half, drawn into (10, 10, 50, 25) of an 80 by 40
    // picture: everything at half size, moved by 10 points.
    Ref<UIView> view = viewWithFrame(CGRectMake(200, 300, 100, 50), UIColor::redColor());
    view->addSubview(viewWithFrame(CGRectMake(50, 0, 50, 50), UIColor::blueColor()));
    EXPECT_TRUE(view->respondsToSelector(NIM_SEL("drawViewHierarchyInRect:afterScreenUpdates:")));
    EXPECT_FALSE(snapshot(view.get(), CGRectMake(0, 0, 10, 10))) << "false without a current context";

    UIGraphicsBeginImageContextWithOptions(CGSizeMake(80, 40), false, 2);
    EXPECT_TRUE(snapshot(view.get(), CGRectMake(10, 10, 50, 25)));
    Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(pixelOf(*picture, 20, 20).r, 255);
    EXPECT_EQ(pixelOf(*picture, 45, 20).b, 255);
    EXPECT_EQ(pixelOf(*picture, 5, 5).a, 0) << "outside the rectangle";
    EXPECT_EQ(pixelOf(*picture, 65, 20).a, 0);
    EXPECT_EQ(pixelOf(*picture, 30, 37).a, 0);

    view->setHidden(true);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(80, 40), false, 1);
    EXPECT_FALSE(snapshot(view.get(), CGRectMake(0, 0, 80, 40))) << "a hidden view draws nothing";
    UIGraphicsEndImageContext();
}

TEST_F(Snapshots, LayoutIsBroughtUpToDateFirst)
{
    // The subview's place comes from constraints that no layout pass has applied yet.
    Ref<UIView> container = viewWithFrame(CGRectMake(0, 0, 40, 20), UIColor::whiteColor());
    Ref<UIView> pinned = viewWithFrame(CGRectZero, UIColor::blueColor());
    container->addSubview(pinned);
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activateConstraints(
        NSArray::arrayWithObjects({
                                      pinned->trailingAnchor()->constraintEqualToAnchor(container->trailingAnchor()).get(),
                                      pinned->topAnchor()->constraintEqualToAnchor(container->topAnchor()).get(),
                                      pinned->widthAnchor()->constraintEqualToConstant(10).get(),
                                      pinned->heightAnchor()->constraintEqualToConstant(20).get(),
                                  })
            .get());
    Ref<UIImage> picture = pictureOf(container.get(), 1, true);
    EXPECT_EQ(pixelOf(*picture, 35, 10).b, 255) << "at its constrained place, 30...40 across";
    EXPECT_EQ(pixelOf(*picture, 25, 10).r, 255) << "white left of it";
    EXPECT_EQ(pixelOf(*picture, 25, 10).b, 255);
    EXPECT_EQ(pixelOf(*picture, 25, 10).g, 255);
}

TEST_F(Snapshots, OpaqueContentStaysOpaqueAndDrawsAgainAsItWas)
{
    Ref<UIView> view = viewWithFrame(CGRectMake(0, 0, 30, 30), UIColor::greenColor());
    Ref<UIImage> picture = pictureOf(view.get(), 2, true);
    ASSERT_TRUE(picture->CGImage()->isOpaque());
    // The picture, shown pixel for pixel in an image view, gives back its own pixels.
    Ref<UIImageView> shown = make<UIImageView>();
    // The image view takes the image's size, 30 by 30 points. Drawn at the same scale of 2, each
    // pixel of the picture falls on one pixel of the new one.
    shown->initWithImage(picture.get());
    Ref<UIImage> again = pictureOf(shown.get(), 2, true);
    // 30 points at scale 2 are 60 pixels. Steps of 7 sample 9 positions on each axis, 81 pixels in
    // all, and the ASSERT stops at the first mismatch.
    for (int y = 0; y < 60; y += 7) {
        for (int x = 0; x < 60; x += 7)
            ASSERT_EQ(again->CGImage()->pixelAt(x, y), picture->CGImage()->pixelAt(x, y)) << x << "," << y;
    }
}

// One picture after another of a view on a window: the window's snapshot compositor finds the
// masks of the rounded cards and shadows the first picture made, and every picture has the
// pixels that a throwaway compositor draws of the same views off any window. A view the size of
// the screen draws a picture larger than all the compositor keeps: making room for it would
// give up the masks, so it is not kept.
TEST_F(Snapshots, PicturesOnAWindowFindTheLastOnesMasksAndDrawTheSame)
{
    Ref<UIWindow> window = make<UIWindow>()->init();
    for (CGSize size : { CGSizeMake(120, 160), window->bounds().size }) {
        SCOPED_TRACE(testing::Message() << size.width << " by " << size.height);
        Ref<UIView> screen = viewWithFrame(CGRectMake(0, 0, size.width, size.height), UIColor::whiteColor());
        for (int i = 0; i < 3; ++i) {
            Ref<UIView> card = viewWithFrame(CGRectMake(10, 10 + 48 * i, 100, 40), UIColor::systemBlueColor());
            card->layer()->setCornerRadius(12);
            card->layer()->setShadowOpacity(0.3);
            card->layer()->setShadowRadius(6);
            screen->addSubview(card);
        }
        window->addSubview(screen);
        Ref<UIImage> first = pictureOf(screen.get(), 3, true);
        quartz::CompositorStatistics made = window->snapshotCompositor().statistics();
        std::vector<Ref<UIImage>> pictures { first };
        for (int i = 0; i < 2; ++i) {
            pictures.push_back(pictureOf(screen.get(), 3, true));
            quartz::CompositorStatistics again = window->snapshotCompositor().statistics();
            EXPECT_EQ(again.shapeMasksKept, made.shapeMasksKept) << "picture " << i + 2 << " finds the masks kept";
            EXPECT_EQ(again.shadowMasksMade, made.shadowMasksMade);
        }
        EXPECT_GT(made.shapeMasksKept + made.shadowMasksMade, 0u);

        screen->removeFromSuperview();
        Ref<UIImage> offWindow = pictureOf(screen.get(), 3, true);
        const CGImage& a = *first->CGImage();
        std::size_t bytes = static_cast<std::size_t>(a.bytesPerRow()) * static_cast<std::size_t>(a.pixelHeight());
        for (const Ref<UIImage>& picture : pictures)
            EXPECT_EQ(std::memcmp(picture->CGImage()->pixelData(), offWindow->CGImage()->pixelData(), bytes), 0);
    }
}

// A picture of a view that the window's last frame shows as it is now is copied from that frame,
// and has the pixels that drawing the view from nothing gives; at another scale, or once the
// view has changed since the frame, it is drawn.
TEST_F(Snapshots, APictureOfAViewAsTheWindowsLastFrameShowsItIsCopiedFromTheFrame)
{
    Ref<UIWindow> window = make<UIWindow>()->init();
    Ref<UIView> screen = viewWithFrame(window->bounds(), UIColor::whiteColor());
    Ref<UIView> card = viewWithFrame(CGRectMake(20, 40, 200, 80), UIColor::systemBlueColor());
    card->layer()->setCornerRadius(14);
    screen->addSubview(card);
    window->addSubview(screen);
    window->setHidden(false);
    window->layoutIfNeeded();
    quartz::Compositor display;
    window->setFrameCompositor(&display);
    Ref<CGImage> frame = CGImage::create(window->bounds().size, 1, true);
    display.renderFrame(window->layer(), CGContext::create(frame.get()).get());

    struct Picture {
        const char* name;
        double scale;
        std::size_t copiedSoFar;
    };
    for (const Picture& picture : { Picture { "as the frame shows it", 1, 1 }, Picture { "at another scale", 2, 1 } }) {
        SCOPED_TRACE(picture.name);
        Ref<UIImage> taken = pictureOf(screen.get(), picture.scale);
        EXPECT_EQ(display.statistics().framesCopied, picture.copiedSoFar);
        EXPECT_EQ(support::pixelDifference(*taken->CGImage(), *quartz::renderLayerToImage(screen->layer(), picture.scale, false)), "");
    }
    card->setBackgroundColor(UIColor::blackColor());
    Ref<UIImage> changed = pictureOf(screen.get(), 1);
    EXPECT_EQ(display.statistics().framesCopied, 1u) << "the view changed since the frame";
    EXPECT_EQ(support::pixelDifference(*changed->CGImage(), *quartz::renderLayerToImage(screen->layer(), 1, false)), "");
    window->setFrameCompositor(nullptr);
}

TEST_F(Snapshots, TheSystemFontIsSetInInter)
{
    // Text is drawn in the face that font matching picks; if Inter were missing it would be some
    // fallback, and every picture of text would be off. This fails loudly instead.
    for (UIFontWeight weight : { UIFontWeightRegular, UIFontWeightSemibold }) {
        SCOPED_TRACE(weight);
        Ref<UIFont> font = UIFont::systemFontOfSize(17, weight);
        EXPECT_EQ(quartz::resolvedFontFamily(font->fontDescription()), "Inter");
    }
}

TEST_F(Snapshots, ALabelsTextIsDrawnInItsFrame)
{
    Ref<UIView> container = viewWithFrame(CGRectMake(0, 0, 200, 60), UIColor::whiteColor());
    Ref<UILabel> label = make<UILabel>();
    label->init();
    label->setText(NS("Mail"));
    label->setFont(UIFont::systemFontOfSize(22));
    label->setFrame(CGRectMake(60, 10, 80, 40));
    container->addSubview(label);
    Ref<UIImage> picture = pictureOf(container.get(), 3, true);
    double left = 1e9, right = -1, top = 1e9, bottom = -1;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 600; ++x) {
            if ((picture->CGImage()->pixelAt(x, y) & 0xff) < 100) {
                left = std::min(left, x / 3.0);
                right = std::max(right, (x + 1) / 3.0);
                top = std::min(top, y / 3.0);
                bottom = std::max(bottom, (y + 1) / 3.0);
            }
        }
    }
    ASSERT_GE(right, 0) << "the text is drawn";
    EXPECT_GE(left, 60);
    EXPECT_LT(left, 64);
    EXPECT_LE(right, 140);
    EXPECT_GE(top, 10);
    EXPECT_LE(bottom, 50);
    EXPECT_NEAR((top + bottom) / 2, 30, 4) << "centred in the label's height";
}

TEST_F(Snapshots, ButtonsShowTheirSymbolDimmedWhenHighlightedAndFadedWhenDisabled)
{
    // A white cross on black; its middle is drawn full white normally.
    Ref<UIView> container = viewWithFrame(CGRectMake(0, 0, 48, 48), UIColor::blackColor());
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setImage(UIImage::systemImageNamed(NS("xmark")), UIControlStateNormal);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentFill);
    button->setContentVerticalAlignment(UIControlContentVerticalAlignmentFill);
    button->setImageEdgeInsets(UIEdgeInsetsMake(10, 10, 10, 10));
    button->setTintColor(UIColor::whiteColor());
    button->setFrame(CGRectMake(0, 0, 48, 48));
    container->addSubview(button);

    auto middle = [&] { return pixelOf(*pictureOf(container.get(), 2, true), 24, 24); };
    Pixel normal = middle();
    EXPECT_GT(normal.r, 245) << "white";
    EXPECT_EQ(normal.r, normal.b);
    EXPECT_EQ(pixelOf(*pictureOf(container.get(), 2, true), 24, 12).r, 0) << "between the strokes, and inside the insets";

    button->setHighlighted(true);
    Pixel highlighted = middle();
    EXPECT_LT(highlighted.r, normal.r - 40) << "dimmed while highlighted";
    EXPECT_GT(highlighted.r, 60) << "but still seen";

    button->setHighlighted(false);
    button->setEnabled(false);
    Pixel disabled = middle();
    EXPECT_LT(disabled.r, normal.r - 100) << "faded while disabled";
    EXPECT_GT(disabled.r, 30);
    button->setEnabled(true);
    EXPECT_EQ(middle().r, normal.r) << "back to its normal look";
}

TEST_F(Snapshots, BlurViewsBlurAndTintWhatIsBehindThem)
{
    // Stripes 2 points wide under a prominent blur view covering the middle of the picture.
    Ref<UIView> container = viewWithFrame(CGRectMake(0, 0, 100, 60), UIColor::whiteColor());
    for (int x = 0; x < 100; x += 4)
        container->addSubview(viewWithFrame(CGRectMake(x, 0, 2, 60), UIColor::blackColor()));
    Ref<UIVisualEffectView> blur = make<UIVisualEffectView>();
    blur->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleProminent));
    blur->setFrame(CGRectMake(20, 10, 60, 40));
    blur->layer()->setCornerRadius(10);
    blur->setClipsToBounds(true);
    container->addSubview(blur);
    Ref<UIImage> picture = pictureOf(container.get(), 3, true);

    int low = 255, high = 0;
    for (double x = 30; x < 70; x += 1.0 / 3) {
        int r = pixelOf(*picture, x, 30).r;
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_LE(high - low, 12) << "no stripes under the blur";
    // Half grey under a white tint of about 0.7: 0.5 * 0.3 + 0.7 = 0.85 of white.
    EXPECT_NEAR((low + high) / 2.0, 0.85 * 255, 15) << "lighter than the grey the stripes blur to";
    EXPECT_EQ(pixelOf(*picture, 21, 11).r, pixelOf(*picture, 21, 5).r) << "the corner outside the curve is untouched";
    EXPECT_EQ(pixelOf(*picture, 51, 5).r, 255) << "above the blur view the stripes stay";
    EXPECT_EQ(pixelOf(*picture, 49, 5).r, 0);
}

}
