/*
 * Makes colours from one set of components, or from a light and a dark set for a dynamic colour,
 * with free functions that accept null.
 */
#include <quartz/CGColor.h>
#include <runtime/ClassBuilder.h>

Class CGColor::staticClass()
{
    static Class cls = rt::ClassBuilder<CGColor>("CGColor", Object::staticClass()).build();
    return cls;
}

Ref<CGColor> CGColorCreateSRGB(double red, double green, double blue, double alpha)
{
    return make<CGColor>(CGColorComponents { red, green, blue, alpha });
}

Ref<CGColor> CGColorCreate(CGColorComponents components) { return make<CGColor>(components); }

Ref<CGColor> CGColorCreateDynamic(CGColorComponents light, CGColorComponents dark) { return make<CGColor>(light, dark); }

// Sets the alpha in both sets of a dynamic colour, so the copy stays dynamic. Null gives null.
Ref<CGColor> CGColorCreateCopyWithAlpha(const CGColor* color, double alpha)
{
    if (!color)
        return nullptr;
    CGColorComponents light = color->lightComponents();
    light.alpha = alpha;
    if (!color->isDynamic())
        return make<CGColor>(light);
    CGColorComponents dark = color->darkComponents();
    dark.alpha = alpha;
    return make<CGColor>(light, dark);
}

double CGColorGetAlpha(const CGColor* color) { return color ? color->alpha() : 0; }

// Null equals only null; between two colours isEqualToColor decides.
bool CGColorEqualToColor(const CGColor* a, const CGColor* b)
{
    if (!a || !b)
        return a == b;
    return a->isEqualToColor(b);
}
