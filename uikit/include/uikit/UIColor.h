#pragma once

// UIColor is the view toolkit's colour: an sRGB colour with alpha, wrapping the CGColor that
// layers draw with. The named colours are the platform's light-appearance values, and each is
// one shared object for the life of the process, so code may test for one by identity:
//
//     Ref<UIColor> grey = UIColor::systemGray2Color()->colorWithAlphaComponent(0.8);
//     bool none = grey.get() == UIColor::clearColor(); // true only for the shared clear colour
//
// Two colours are isEqual: when their components are; identity is a stronger test.

#include <foundation/NSObject.h>
#include <quartz/CGColor.h>

class UIColor : public NSObject {
public:
    static Class staticClass();

    UIColor() = default;
    explicit UIColor(Ref<::CGColor>);

    static Ref<UIColor> colorWithRed(double red, double green, double blue, double alpha);
    static Ref<UIColor> colorWithWhite(double white, double alpha);
    static Ref<UIColor> colorWithCGColor(::CGColor*);

    // The named colours (shared objects).
    static UIColor* clearColor();
    static UIColor* whiteColor();
    static UIColor* blackColor();
    static UIColor* lightGrayColor(); // white 2/3
    static UIColor* grayColor(); // white 1/2
    static UIColor* darkGrayColor(); // white 1/3
    static UIColor* redColor();
    static UIColor* greenColor();
    static UIColor* blueColor();
    static UIColor* systemBlueColor(); // (0, 122, 255) / 255, the default tint
    // These follow the appearance (light form, then dark form).
    static UIColor* systemGrayColor(); // (142, 142, 147) / 255 in both
    static UIColor* systemGray2Color(); // (174, 174, 178) / 255; (99, 99, 102) / 255
    static UIColor* labelColor(); // black; white
    static UIColor* secondaryLabelColor(); // (60, 60, 67) / 255 at alpha 0.6; (235, 235, 245) / 255 at alpha 0.6
    static UIColor* systemBackgroundColor(); // white; black

    Ref<UIColor> colorWithAlphaComponent(double alpha) const;
    ::CGColor* CGColor() const { return m_color.get(); }
    // Writes the components to the places that are not null; always true.
    bool getRed(double* red, double* green, double* blue, double* alpha) const;
    double alphaComponent() const { return m_color ? m_color->alpha() : 0; }

    bool isEqual(Object*) const override;
    NSUInteger hash() const override;
    // "UIExtendedSRGBColorSpace 1 0 0 1", as the platform describes colours.
    Ref<NSString> description() const override;

private:
    Ref<::CGColor> m_color { CGColorCreateSRGB(0, 0, 0, 0) };
};
