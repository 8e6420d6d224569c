#pragma once

// A layer that shows what lies behind it, blurred: the backdrop of a blur view. It draws
// nothing of its own; the renderer takes what has been drawn under and around the layer's area
// so far, blurs it by the radius, adjusts its saturation and composites it in the layer's
// place, within its bounds rounded by its corner radius (as a background is rounded).
//
// A radius of 0 shows the backdrop sharp; a saturation of 1 leaves colours as they are, 0
// makes them grey and values above 1 make them richer. The radius is the blur's standard
// deviation in points. A tint colour, when set, is laid over the blurred backdrop, as a
// material tints it.
//
// A blur view sets its layer up from its style: setStyle(5) gives the prominent style's
// radius, saturation and tint (see quartz/Render/BlurStyle.h); each can be changed afterwards.

#include <quartz/CALayer.h>

class CABackdropLayer : public CALayer {
public:
    static Class staticClass();
    static Ref<CABackdropLayer> layer();

    CABackdropLayer() = default;

    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius) { assignDrawn(m_blurRadius, radius > 0 ? radius : 0); }
    double saturation() const { return m_saturation; }
    void setSaturation(double saturation) { assignDrawn(m_saturation, saturation > 0 ? saturation : 0); }
    CGColor* tintColor() const { return m_tintColor.get(); }
    void setTintColor(Ref<CGColor> color) { assignDrawn(m_tintColor, std::move(color)); }

    // The view toolkit's blur style the settings came from, or -1.
    long style() const { return m_style; }
    // Takes the style's radius, saturation and tint. A number that is no style changes nothing
    // and answers false.
    bool setStyle(long style);

private:
    double m_blurRadius { 0 };
    double m_saturation { 1 };
    Ref<CGColor> m_tintColor;
    long m_style { -1 };
};
