#pragma once

// An immutable colour: red, green, blue and alpha as doubles, not premultiplied. Colours are
// shared by reference; a "changed" colour is a new one.
//
//     Ref<CGColor> black = CGColorCreateSRGB(0, 0, 0, 1);
//     Ref<CGColor> shadow = CGColorCreateCopyWithAlpha(black, 0.5);
//
// Components are kept as given, also outside 0...1: a spring that overshoots makes colours
// past their end points for a moment, and whoever draws clamps them.

#include <runtime/Object.h>

struct CGColorComponents {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 0 };
    friend bool operator==(const CGColorComponents&, const CGColorComponents&) = default;
};

class CGColor final : public Object {
public:
    static Class staticClass();

    // Use CGColorCreateSRGB; make<CGColor> is the same.
    explicit CGColor(CGColorComponents components)
        : m_components(components)
    {
    }

    const CGColorComponents& components() const { return m_components; }
    double red() const { return m_components.red; }
    double green() const { return m_components.green; }
    double blue() const { return m_components.blue; }
    double alpha() const { return m_components.alpha; }

    bool isEqualToColor(const CGColor* other) const { return other && other->m_components == m_components; }

private:
    const CGColorComponents m_components;
};

Ref<CGColor> CGColorCreateSRGB(double red, double green, double blue, double alpha);
Ref<CGColor> CGColorCreate(CGColorComponents);
// The same colour with another alpha; null for a null colour.
Ref<CGColor> CGColorCreateCopyWithAlpha(const CGColor*, double alpha);
double CGColorGetAlpha(const CGColor*);
// Two null colours are equal; a null colour equals no colour.
bool CGColorEqualToColor(const CGColor*, const CGColor*);
