/*
 * Describes one application: its identifier, name, colour and whether its screen is dark. The
 * constructor settles all of these, and when no colour is given it derives one from the
 * identifier.
 */
#include <runtime/Fnv1a.h>
#include <springboard/SBApplication.h>

#include <cmath>
#include <cstdint>
#include <string>

Class SBApplication::staticClass()
{
    static Class cls = rt::ClassBuilder<SBApplication>("SBApplication", NSObject::staticClass())
                           .method<&SBApplication::bundleIdentifier>("bundleIdentifier")
                           .method<&SBApplication::displayName>("displayName")
                           .method<&SBApplication::description>("description")
                           .build();
    return cls;
}

SBApplication::SBApplication(NSString* bundleIdentifier, NSString* displayName, CGColor* color, bool dark)
    : m_bundleIdentifier(bundleIdentifier ? bundleIdentifier->copy() : nullptr)
    , m_displayName(displayName ? displayName->copy() : nullptr)
    , m_color(color ? Ref<CGColor>(color) : colorForBundleIdentifier(bundleIdentifier))
    , m_dark(dark)
{
}

Ref<CGColor> SBApplication::colorForBundleIdentifier(NSString* bundleIdentifier)
{
    // Stable across runs and machines, so a scenario's frames look the same everywhere.
    std::string identifier = bundleIdentifier ? bundleIdentifier->utf8() : std::string();
    // The hash picks one of 360 hues, while saturation and value stay fixed. A null identifier
    // gets the same colour as an empty one.
    std::uint32_t hash = rt::fnv1a<std::uint32_t>(identifier.data(), identifier.size());
    double hue = (hash % 360) / 60.0;
    double saturation = 0.62;
    double value = 0.82;
    double chroma = value * saturation;
    double x = chroma * (1 - std::fabs(std::fmod(hue, 2) - 1));
    double r = 0, g = 0, b = 0;
    // The whole part of hue is the sector of the colour wheel, 0 to 5, so default handles sector
    // 5.
    switch (static_cast<int>(hue)) {
    case 0:
        r = chroma, g = x;
        break;
    case 1:
        r = x, g = chroma;
        break;
    case 2:
        g = chroma, b = x;
        break;
    case 3:
        g = x, b = chroma;
        break;
    case 4:
        r = x, b = chroma;
        break;
    default:
        r = chroma, b = x;
        break;
    }
    // Lifts the channels so that the largest equals value. For a remainder of 200, hue is 3.33,
    // chroma 0.508 and x 0.339, which gives about 0.31, 0.65 and 0.82.
    double m = value - chroma;
    return CGColorCreateSRGB(r + m, g + m, b + m, 1);
}

Ref<NSString> SBApplication::description() const
{
    return make<NSString>("<SBApplication: " + (m_bundleIdentifier ? m_bundleIdentifier->utf8() : std::string("(null)")) + ">");
}
