/*
 * Wraps a CGColor as a toolkit object and supplies the stock colours. The colorWith... methods
 * make a new object for their caller, while the named ones build theirs on the first call and
 * return that same pointer from then on. Some named colours carry a light and a dark form inside
 * the CGColor. Comparison, hashing, reading of components and the description all work from the
 * wrapped colour, which the constructor makes sure is there.
 */
#include <foundation/NSString.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIColor.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// A named colour: made once, and kept for the life of the process (never destroyed, so that
// code that compares with it by identity at exit still finds it).
UIColor* named(double red, double green, double blue, double alpha)
{
    return make<UIColor>(CGColorCreateSRGB(red, green, blue, alpha)).leakRef();
}

// A named colour with a second form for the dark appearance.
UIColor* adaptive(CGColorComponents light, CGColorComponents dark) { return make<UIColor>(CGColorCreateDynamic(light, dark)).leakRef(); }

}

Class UIColor::staticClass()
{
    // Built once and kept in the static. The named colours are registered as class methods, so
    // they can be reached by selector as well as from C++.
    static Class cls = rt::ClassBuilder<UIColor>("UIColor", NSObject::staticClass())
                           .classMethod<&UIColor::colorWithRed>("colorWithRed:green:blue:alpha:")
                           .classMethod<&UIColor::colorWithWhite>("colorWithWhite:alpha:")
                           .classMethod<&UIColor::colorWithCGColor>("colorWithCGColor:")
                           .classMethod<&UIColor::clearColor>("clearColor")
                           .classMethod<&UIColor::whiteColor>("whiteColor")
                           .classMethod<&UIColor::blackColor>("blackColor")
                           .classMethod<&UIColor::lightGrayColor>("lightGrayColor")
                           .classMethod<&UIColor::grayColor>("grayColor")
                           .classMethod<&UIColor::darkGrayColor>("darkGrayColor")
                           .classMethod<&UIColor::redColor>("redColor")
                           .classMethod<&UIColor::greenColor>("greenColor")
                           .classMethod<&UIColor::blueColor>("blueColor")
                           .classMethod<&UIColor::systemBlueColor>("systemBlueColor")
                           .classMethod<&UIColor::systemGrayColor>("systemGrayColor")
                           .classMethod<&UIColor::systemGray2Color>("systemGray2Color")
                           .classMethod<&UIColor::labelColor>("labelColor")
                           .classMethod<&UIColor::secondaryLabelColor>("secondaryLabelColor")
                           .classMethod<&UIColor::systemBackgroundColor>("systemBackgroundColor")
                           .method<&UIColor::colorWithAlphaComponent>("colorWithAlphaComponent:")
                           .method<&UIColor::CGColor>("CGColor")
                           .method<&UIColor::getRed>("getRed:green:blue:alpha:")
                           .method<&UIColor::isEqual>("isEqual:")
                           .method<&UIColor::hash>("hash")
                           .method<&UIColor::description>("description")
                           .build();
    return cls;
}

// A null colour becomes transparent black, so m_color is never null after construction and the
// methods below use it without a check.
UIColor::UIColor(Ref<::CGColor> color)
    : m_color(color ? std::move(color) : CGColorCreateSRGB(0, 0, 0, 0))
{
}

Ref<UIColor> UIColor::colorWithRed(double red, double green, double blue, double alpha)
{
    return make<UIColor>(CGColorCreateSRGB(red, green, blue, alpha));
}

// A grey is the same value in all three channels: white 0.5 gives red, green and blue of 0.5.
Ref<UIColor> UIColor::colorWithWhite(double white, double alpha) { return colorWithRed(white, white, white, alpha); }

Ref<UIColor> UIColor::colorWithCGColor(::CGColor* color)
{
    // Null in gives null out here, and not the transparent black the constructor would put in its
    // place.
    if (!color)
        return nullptr;
    // The leading :: is needed because inside this class the plain name CGColor means the method.
    return make<UIColor>(Ref<::CGColor>(color));
}

UIColor* UIColor::clearColor()
{
    // The static makes the colour on the first call only. The caller gets a plain pointer and owns
    // nothing, and two calls can be compared by identity; the named colours below work the same
    // way.
    static UIColor* color = named(0, 0, 0, 0);
    return color;
}

UIColor* UIColor::whiteColor()
{
    static UIColor* color = named(1, 1, 1, 1);
    return color;
}

UIColor* UIColor::blackColor()
{
    static UIColor* color = named(0, 0, 0, 1);
    return color;
}

UIColor* UIColor::lightGrayColor()
{
    static UIColor* color = named(2.0 / 3, 2.0 / 3, 2.0 / 3, 1);
    return color;
}

UIColor* UIColor::grayColor()
{
    static UIColor* color = named(0.5, 0.5, 0.5, 1);
    return color;
}

UIColor* UIColor::darkGrayColor()
{
    static UIColor* color = named(1.0 / 3, 1.0 / 3, 1.0 / 3, 1);
    return color;
}

UIColor* UIColor::redColor()
{
    static UIColor* color = named(1, 0, 0, 1);
    return color;
}

UIColor* UIColor::greenColor()
{
    static UIColor* color = named(0, 1, 0, 1);
    return color;
}

UIColor* UIColor::blueColor()
{
    static UIColor* color = named(0, 0, 1, 1);
    return color;
}

UIColor* UIColor::systemBlueColor()
{
    // Components run from 0 to 1, so channel values on the 0 to 255 scale are divided by 255: 122
    // becomes about 0.478. The divisor is a double, as whole-number division would give 0.
    static UIColor* color = named(0, 122.0 / 255, 1, 1);
    return color;
}

UIColor* UIColor::systemGrayColor()
{
    static UIColor* color = named(142.0 / 255, 142.0 / 255, 147.0 / 255, 1);
    return color;
}

UIColor* UIColor::systemGray2Color()
{
    // The first set of components is the light form and the second the dark one; both are opaque.
    static UIColor* color = adaptive({ 174.0 / 255, 174.0 / 255, 178.0 / 255, 1 }, { 99.0 / 255, 99.0 / 255, 102.0 / 255, 1 });
    return color;
}

UIColor* UIColor::labelColor()
{
    static UIColor* color = adaptive({ 0, 0, 0, 1 }, { 1, 1, 1, 1 });
    return color;
}

UIColor* UIColor::secondaryLabelColor()
{
    // Both forms have an alpha of 0.6, so what lies behind the text shows through in either
    // appearance.
    static UIColor* color = adaptive({ 60.0 / 255, 60.0 / 255, 67.0 / 255, 0.6 }, { 235.0 / 255, 235.0 / 255, 245.0 / 255, 0.6 });
    return color;
}

UIColor* UIColor::systemBackgroundColor()
{
    static UIColor* color = adaptive({ 1, 1, 1, 1 }, { 0, 0, 0, 1 });
    return color;
}

Ref<UIColor> UIColor::colorWithAlphaComponent(double alpha) const
{
    // Makes a new colour and leaves this one as it was, which matters because the named colours
    // are shared by everyone who asks for them.
    return make<UIColor>(CGColorCreateCopyWithAlpha(m_color.get(), alpha));
}

bool UIColor::getRed(double* red, double* green, double* blue, double* alpha) const
{
    // A caller may pass null for any component it does not want. The result is true whatever the
    // colour.
    const CGColorComponents& components = m_color->components();
    if (red)
        *red = components.red;
    if (green)
        *green = components.green;
    if (blue)
        *blue = components.blue;
    if (alpha)
        *alpha = components.alpha;
    return true;
}

bool UIColor::isEqual(Object* other) const
{
    if (other == this)
        return true;
    // An object of another class fails the cast and counts as unequal.
    const UIColor* color = objectCast<UIColor>(other);
    return color && color->m_color->isEqualToColor(m_color.get());
}

NSUInteger UIColor::hash() const
{
    const CGColorComponents& c = m_color->components();
    std::size_t h = std::hash<double> {}(c.red);
    // Multiplying by 31 before each addition makes the order count, so that red and blue are told
    // apart though they hold the same four numbers but for their places. Overflow simply wraps, as
    // the type is unsigned. Equal colours have to hash alike, so keep this in step with isEqual.
    for (double value : { c.green, c.blue, c.alpha })
        h = h * 31 + std::hash<double> {}(value);
    return h;
}

Ref<NSString> UIColor::description() const
{
    const CGColorComponents& c = m_color->components();
    // Four numbers in %g form take at most 13 characters each, so with the name and spaces the
    // text stays near 80 and fits. Opaque red reads "UIExtendedSRGBColorSpace 1 0 0 1".
    char text[128];
    std::snprintf(text, sizeof text, "UIExtendedSRGBColorSpace %g %g %g %g", c.red, c.green, c.blue, c.alpha);
    return make<NSString>(text);
}
