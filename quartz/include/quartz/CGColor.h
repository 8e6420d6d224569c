#pragma once

// An immutable colour: red, green, blue and alpha as doubles, not premultiplied. Colours are
// shared by reference; a "changed" colour is a new one.
//
//     Ref<CGColor> black = CGColorCreateSRGB(0, 0, 0, 1);
//     Ref<CGColor> shadow = CGColorCreateCopyWithAlpha(black.get(), 0.5);
//
// Components are kept as given, also outside 0...1: a spring that overshoots makes colours
// past their end points for a moment, and whoever draws clamps them.
//
// A colour may have a second form for the dark appearance (CGColorCreateDynamic); its
// components are then those of the appearance current when they are read, so what is drawn
// follows the appearance.

#include <quartz/Appearance.h>
#include <runtime/Object.h>

#include <optional>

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
    explicit CGColor(CGColorComponents components, std::optional<CGColorComponents> dark = std::nullopt)
        : m_components(components)
        , m_dark(dark)
    {
    }

    const CGColorComponents& components() const
    {
        return m_dark && quartz::currentAppearance() == quartz::Appearance::Dark ? *m_dark : m_components;
    }
    // The components in each appearance, whichever is current.
    const CGColorComponents& lightComponents() const { return m_components; }
    const CGColorComponents& darkComponents() const { return m_dark ? *m_dark : m_components; }
    bool isDynamic() const { return m_dark.has_value(); }
    double red() const { return components().red; }
    double green() const { return components().green; }
    double blue() const { return components().blue; }
    double alpha() const { return components().alpha; }

    bool isEqualToColor(const CGColor* other) const { return other && other->m_components == m_components && other->m_dark == m_dark; }

private:
    const CGColorComponents m_components;
    const std::optional<CGColorComponents> m_dark;
};

Ref<CGColor> CGColorCreateSRGB(double red, double green, double blue, double alpha);
Ref<CGColor> CGColorCreate(CGColorComponents);
// A colour with one form in the light appearance and another in the dark one.
Ref<CGColor> CGColorCreateDynamic(CGColorComponents light, CGColorComponents dark);
// The same colour with another alpha (in both appearances); null for a null colour.
Ref<CGColor> CGColorCreateCopyWithAlpha(const CGColor*, double alpha);
double CGColorGetAlpha(const CGColor*);
// Two null colours are equal; a null colour equals no colour.
bool CGColorEqualToColor(const CGColor*, const CGColor*);
