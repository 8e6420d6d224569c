/*
 * Builds the switcher overlay from UIKit views, with the same layout as makeOverlay in
 * LayerScene.cpp but with the home screen picture included at the bottom. Small helpers configure
 * a view of each kind, and makeOverlayViews stacks them from back to front, with subview frames
 * relative to their parent. Both blurs need the views behind them added first. The measurements
 * are written out again here, so a change to the layout has to be made in both files to keep the
 * two alike.
 */
#include "ViewScene.h"

#include "LayerScene.h"

#include <cmath>

namespace scene {

namespace {

    Ref<UIView> view(CGRect frame, UIColor* background = nullptr)
    {
        Ref<UIView> made = make<UIView>();
        made->initWithFrame(frame);
        made->setBackgroundColor(background);
        return made;
    }

    // The default mode stretches the picture to the frame, which suits the square icons and the
    // full-screen picture; the snapshot and the stack symbol ask for modes that keep their
    // proportions.
    Ref<UIImageView> imageView(CGRect frame, UIImage* image, UIViewContentMode mode = UIViewContentModeScaleToFill)
    {
        Ref<UIImageView> made = make<UIImageView>();
        made->init();
        made->setImage(image);
        made->setContentMode(mode);
        made->setFrame(frame);
        return made;
    }

    // The text must be UTF-8. The frame is not fitted to it, so a caller that wants a tight or
    // centred label measures the text first.
    Ref<UILabel> label(CGRect frame, const char* text, UIFont* font, UIColor* colour)
    {
        Ref<UILabel> made = make<UILabel>();
        made->init();
        made->setText(NSString::stringWithUTF8String(text).get());
        made->setFont(font);
        made->setTextColor(colour);
        made->setFrame(frame);
        return made;
    }

    Ref<UIVisualEffectView> blur(CGRect frame, UIBlurEffectStyle style)
    {
        Ref<UIVisualEffectView> made = make<UIVisualEffectView>();
        made->initWithEffect(UIBlurEffect::effectWithStyle(style).get());
        made->setFrame(frame);
        return made;
    }

    Ref<UIButton> symbolButton(CGRect frame, const char* symbol)
    {
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setImage(UIImage::systemImageNamed(NSString::stringWithUTF8String(symbol).get()).get(), UIControlStateNormal);
        button->imageView()->setContentMode(UIViewContentModeScaleAspectFit);
        // Filling in both directions makes the image take the whole content area instead of its
        // natural size. With insets of 10, a 48-point button shows its symbol in 28 by 28 points,
        // and the aspect-fit mode above keeps it from being stretched.
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentFill);
        button->setContentVerticalAlignment(UIControlContentVerticalAlignmentFill);
        button->setImageEdgeInsets(UIEdgeInsetsMake(10, 10, 10, 10));
        // Symbol images are drawn as templates, so the tint decides their colour.
        button->setTintColor(UIColor::whiteColor());
        button->setFrame(frame);
        return button;
    }

    // An application icon of the layer scene, as a picture.
    Ref<UIImage> iconPicture(int index, double scale)
    {
        Ref<CGImage> bitmap = makeIconImage(index, scale);
        // The scale used for rendering is passed on, so the picture measures 60 points at any
        // scale: at 2 it has 120 pixels, and 120 / 2 is 60.
        return UIImage::imageWithCGImage(bitmap.get(), scale);
    }

}

Ref<UIView> makeOverlayViews(UIImage* homeScreen, double scale)
{
    // The scale parameter affects just the icon bitmaps; the layout is in points throughout.
    CGRect screen { {}, screenSize };
    Ref<UIView> root = view(screen, UIColor::blackColor());
    // Added first because the blur above it needs something to work on.
    root->addSubview(imageView(screen, homeScreen).get());

    // The background blur, at the alpha the overlay shows it at.
    Ref<UIVisualEffectView> background = blur(screen, UIBlurEffectStyleProminent);
    background->setAlpha(0.7);
    root->addSubview(background.get());

    // The preview card: from 16 points under the safe area to 32 points above the router.
    Ref<UIView> card = view({ { 16, 63 }, { 358, 539 } });
    root->addSubview(card.get());
    // In card coordinates: 326 is the card's 358 less 16 a side, and 438 is its height of 539 less
    // 16 above and 85 below for the row.
    CGRect picture { { 16, 16 }, { 326, 438 } };
    // Carries the shadow for the snapshot, which lies exactly on top. The snapshot clips to its
    // bounds and would cut away a shadow of its own.
    Ref<UIView> plate = view(picture, UIColor::lightGrayColor());
    plate->layer()->setCornerRadius(15);
    plate->layer()->setShadowOpacity(0.5);
    plate->layer()->setShadowColor(UIColor::blackColor()->CGColor());
    plate->layer()->setShadowRadius(10);
    card->addSubview(plate.get());
    // Aspect fill scales by the larger ratio. A 390 by 844 picture is scaled by 326 / 390 to about
    // 326 by 705, so it overflows the 438-point height; the clipping below hides the excess as
    // well as the corners.
    Ref<UIImageView> snapshot = imageView(picture, homeScreen, UIViewContentModeScaleAspectFill);
    snapshot->layer()->setCornerRadius(15);
    snapshot->setClipsToBounds(true);
    card->addSubview(snapshot.get());
    Ref<UIFont> bundleFont = UIFont::systemFontOfSize(16);
    const char* bundle = "com.apple.mobilemail";
    // The 45-point icon, a gap of 8 and the identifier's measured width. The identifier's label
    // below starts at 53 and gets exactly that measured width, so its font has to stay at the 16
    // points measured here.
    double rowWidth = 45 + 8 + quartz::measureText(bundle, { .pointSize = 16 }).width;
    Ref<UIView> row = view({ { (358 - rowWidth) / 2, 539 - 16 - 45 }, { rowWidth, 45 } });
    card->addSubview(row.get());
    Ref<UIImageView> icon = imageView({ { 0, 0 }, { 45, 45 } }, iconPicture(1, scale).get());
    icon->layer()->setCornerRadius(10);
    row->addSubview(icon.get());
    row->addSubview(label({ { 53, 0 }, { 200, 27 } }, "Mail", UIFont::systemFontOfSize(22).get(), UIColor::labelColor()).get());
    row->addSubview(label({ { 53, 26 }, { rowWidth - 53, 19 } }, bundle, bundleFont.get(), UIColor::secondaryLabelColor()).get());

    // The router: a 300-point disc, centred across, its bottom 90 points below the screen.
    Ref<UIView> router = view({ { 45, 844 + 90 - 300 }, { 300, 300 } });
    router->layer()->setCornerRadius(150);
    root->addSubview(router.get());
    // The blur is clipped to the disc in its own view, while the router stays unclipped because
    // its cells stick out 30 points beyond the rim.
    Ref<UIVisualEffectView> routerBlur = blur({ { 0, 0 }, { 300, 300 } }, UIBlurEffectStyleSystemUltraThinMaterial);
    routerBlur->layer()->setCornerRadius(150);
    routerBlur->setClipsToBounds(true);
    router->addSubview(routerBlur.get());
    // Returns a square centred on a circle around the disc's middle, in router coordinates: 0
    // degrees is left, 90 is up and 180 is right. For instance, at(150, 75, 48) is centred near
    // (215, 112.5).
    auto at = [](double angle, double radius, double side) {
        double radians = angle * M_PI / 180;
        CGPoint centre { 150 - radius * std::cos(radians), 150 - radius * std::sin(radians) };
        return CGRect { { centre.x - side / 2, centre.y - side / 2 }, { side, side } };
    };
    // The place at 15 degrees is left for the stack cell, which is added after these.
    const double angles[] = { 45, 75, 105, 135, 165 };
    for (int i = 0; i < 5; ++i) {
        Ref<UIView> cell = view(at(angles[i], 150, 60));
        cell->layer()->setCornerRadius(30);
        // Even indices from 0 to 8 choose five different icon colours. The picture is drawn afresh
        // for each cell.
        Ref<UIImageView> cellIcon = imageView({ { 0, 0 }, { 60, 60 } }, iconPicture(i * 2, scale).get());
        cellIcon->layer()->setCornerRadius(30);
        cellIcon->setClipsToBounds(true);
        cell->addSubview(cellIcon.get());
        router->addSubview(cell.get());
    }
    Ref<UIView> stack = view(at(15, 150, 60), UIColor::systemGray2Color()->colorWithAlphaComponent(0.8).get());
    stack->layer()->setCornerRadius(30);
    Ref<UIImageView> stackSymbol = imageView(
        { { 18, 9.5 }, { 24, 24 } }, UIImage::systemImageNamed(NS("square.stack.3d.down.right")).get(), UIViewContentModeScaleAspectFit);
    stackSymbol->setTintColor(UIColor::whiteColor());
    stack->addSubview(stackSymbol.get());
    Ref<UIFont> counterFont = UIFont::systemFontOfSize(14, UIFontWeightSemibold);
    // Measured with the same size and weight as counterFont. Half the width is taken from the
    // cell's middle at 30, so a digit 9 points wide starts at 25.5.
    double counterWidth = quartz::measureText("6", { .pointSize = 14, .weight = quartz::FontWeight::Semibold }).width;
    stack->addSubview(
        label({ { 30 - counterWidth / 2, 33.5 }, { counterWidth, 17 } }, "6", counterFont.get(), UIColor::whiteColor()).get());
    router->addSubview(stack.get());
    const char* symbols[] = { "arrow.left", "magnifyingglass", "xmark" };
    for (int i = 0; i < 3; ++i)
        router->addSubview(symbolButton(at(30 + 60 * i, 75, 48), symbols[i]).get());
    return root;
}

}
