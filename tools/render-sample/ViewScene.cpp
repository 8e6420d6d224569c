/*
 * Rebuilds the sample sheet as a tree of UIKit views, taking the tiles' places, texts and tints
 * from LayerScene.h so that both scenes follow one description. Small helpers set up a single
 * view; makeSampleSheetViews adds the results to one root from back to front, so a later view lies
 * over an earlier one. Nearly everything hangs directly on the root in screen coordinates; the
 * squares of the opacity tile live in their group's space instead.
 */
#include "ViewScene.h"

#include "LayerScene.h"

namespace scene {

namespace {

    Ref<UIView> view(CGRect frame, UIColor* background = nullptr)
    {
        Ref<UIView> made = make<UIView>();
        made->initWithFrame(frame);
        made->setBackgroundColor(background);
        return made;
    }

    // The default mode stretches the picture to the frame whatever its own size: the 60-point icon
    // fills the 90-point turned tile that way.
    Ref<UIImageView> imageView(CGRect frame, UIImage* image, UIViewContentMode mode = UIViewContentModeScaleToFill)
    {
        Ref<UIImageView> made = make<UIImageView>();
        made->init();
        made->setImage(image);
        made->setContentMode(mode);
        made->setFrame(frame);
        return made;
    }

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
        made->initWithEffect(UIBlurEffect::effectWithStyle(style));
        made->setFrame(frame);
        return made;
    }

    Ref<UIColor> colour(const Tint& tint) { return UIColor::colorWithRed(tint.red, tint.green, tint.blue, tint.alpha); }

    // An application icon of the layer scene, as a picture.
    Ref<UIImage> iconPicture(int index, double scale)
    {
        // The same scale goes into the drawing and into the image: at 3, 60 points become 180
        // pixels, and the image then measures 60 points again instead of 180.
        Ref<CGImage> bitmap = makeIconImage(index, scale);
        return UIImage::imageWithCGImage(bitmap.get(), scale);
    }

}

Ref<UIView> makeSampleSheetViews(UIImage* homeScreen, double scale)
{
    CGRect screen { {}, screenSize };
    Ref<UIView> root = view(screen, UIColor::blackColor());
    root->addSubview(imageView(screen, homeScreen));
    // The dimming is a view of its own between the picture and the tiles; alpha on the root would
    // fade the tiles as well.
    Ref<UIView> dim = view(screen, UIColor::blackColor());
    dim->setAlpha(0.35);
    root->addSubview(dim);
    Ref<UIFont> titleFont = UIFont::systemFontOfSize(28, UIFontWeightSemibold);
    // Label frames come from measuring the text at the size and weight of the label's font. Change
    // one without the other and the text may no longer fit its frame.
    CGSize titleSize = quartz::measureText(sampleTitle, { .pointSize = 28, .weight = quartz::FontWeight::Semibold });
    root->addSubview(label({ { 20, 62 }, titleSize }, sampleTitle, titleFont.get(), UIColor::whiteColor()));

    Ref<UIVisualEffectView> regular = blur(sampleTile(0), UIBlurEffectStyleRegular);
    regular->layer()->setCornerRadius(20);
    regular->setClipsToBounds(true);
    root->addSubview(regular);

    CGRect tile = sampleTile(1);
    // Two views share this frame: clipping the picture to its rounded corners would cut off a
    // shadow on the same layer, so an unclipped plate behind it casts the shadow.
    Ref<UIView> plate = view(tile, UIColor::lightGrayColor());
    plate->layer()->setCornerRadius(15);
    plate->layer()->setShadowOpacity(0.5);
    plate->layer()->setShadowColor(UIColor::blackColor()->CGColor());
    plate->layer()->setShadowRadius(10);
    root->addSubview(plate);
    Ref<UIImageView> shot = imageView(tile, homeScreen, UIViewContentModeScaleAspectFill);
    shot->layer()->setCornerRadius(15);
    shot->setClipsToBounds(true);
    root->addSubview(shot);

    Ref<UIVisualEffectView> thin = blur(sampleTile(2), UIBlurEffectStyleSystemUltraThinMaterial);
    thin->layer()->setCornerRadius(20);
    thin->setClipsToBounds(true);
    root->addSubview(thin);
    // Added to the root after the blur plate, not inside it, since symbolFrame answers in screen
    // coordinates.
    for (int i = 0; i < symbolCount; ++i) {
        Ref<UIImageView> symbol = imageView(symbolFrame(i),
            UIImage::systemImageNamed(NSString::stringWithUTF8String(symbolName(i)).get()).get(), UIViewContentModeScaleAspectFit);
        symbol->setTintColor(colour(symbolTint(i)));
        root->addSubview(symbol);
    }

    tile = sampleTile(3);
    Ref<UIView> dark = view(tile, UIColor::colorWithWhite(0, 0.35).get());
    dark->layer()->setCornerRadius(20);
    root->addSubview(dark);
    const SampleLine* lines = sampleLines();
    for (int i = 0; i < sampleLineCount; ++i) {
        Ref<UIFont> font = UIFont::systemFontOfSize(lines[i].size, lines[i].weight);
        CGSize size = quartz::measureText(lines[i].text, { .pointSize = lines[i].size, .weight = lines[i].weight });
        root->addSubview(label(
            { { tile.origin.x + 14, tile.origin.y + lines[i].top }, size }, lines[i].text, font.get(), colour(lines[i].colour).get()));
    }

    Ref<UIView> group = view(sampleTile(4));
    // Alpha on the parent fades the squares as one picture, so a lower square does not show
    // through where they overlap; alpha on the squares themselves would let it.
    group->setAlpha(groupOpacity);
    for (int i = 0; i < groupSquareCount; ++i) {
        Ref<UIView> square = view(groupSquare(i), colour(groupColour(i)).get());
        square->layer()->setCornerRadius(12);
        group->addSubview(square);
    }
    root->addSubview(group);

    Ref<UIImageView> turned = imageView(turnedFrame(), iconPicture(turnedIcon, scale).get());
    turned->layer()->setCornerRadius(20);
    turned->setClipsToBounds(true);
    // Set after the frame: under a rotation a view's frame is no longer its untransformed
    // rectangle, and setting it then would give the wrong size.
    turned->setTransform(CGAffineTransformMakeRotation(turnedAngle));
    root->addSubview(turned);

    Ref<UIFont> captionFont = UIFont::systemFontOfSize(13);
    for (int i = 0; i < sampleTileCount; ++i) {
        CGRect below = sampleTile(i);
        CGSize size = quartz::measureText(sampleCaption(i), { .pointSize = 13 });
        root->addSubview(
            label({ { below.origin.x, CGRectGetMaxY(below) + 8 }, size }, sampleCaption(i), captionFont.get(), UIColor::whiteColor()));
    }
    return root;
}

}
