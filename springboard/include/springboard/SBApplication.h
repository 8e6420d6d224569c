#pragma once

// SBApplication is one installed application as SpringBoard knows it: its bundle identifier,
// the name under its icon, the colour that its icon and its screen are drawn in, and whether
// its screen is dark (an application that keeps a dark look whatever the phone's appearance).
//
//     Ref<CGColor> blue = CGColorCreateSRGB(0.2, 0.5, 1, 1);
//     Ref<SBApplication> mail = make<SBApplication>(NS("com.example.mail"), NS("Mail"), blue.get());
//     msgSend<Ref<NSString>>(mail, NIM_SEL("displayName")); // "Mail"
//
// Applications are made once, when SpringBoard learns what is installed, and never change.

#include <foundation/NSString.h>
#include <quartz/CGColor.h>

class SBApplication : public NSObject {
public:
    static Class staticClass();

    SBApplication() = default;
    // A null colour takes the colour derived from the bundle identifier.
    SBApplication(NSString* bundleIdentifier, NSString* displayName, CGColor* color, bool dark = false);

    NSString* bundleIdentifier() const { return m_bundleIdentifier.get(); }
    NSString* displayName() const { return m_displayName.get(); }
    CGColor* color() const { return m_color.get(); }
    bool isDark() const { return m_dark; }

    // A colour of its own for an application that was given none: a hue taken from a hash of
    // the bundle identifier, saturated and bright enough to carry white glyphs and text.
    static Ref<CGColor> colorForBundleIdentifier(NSString*);

    Ref<NSString> description() const override;

private:
    Ref<NSString> m_bundleIdentifier;
    Ref<NSString> m_displayName;
    Ref<CGColor> m_color;
    bool m_dark { false };
};
