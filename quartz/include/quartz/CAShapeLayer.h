#pragma once

// A layer that draws a path: filled with its fill colour, then stroked with its stroke
// colour, the stroke centred on the path and lineWidth wide. On top of what any layer draws
// (its background, contents and sublayers come as for a plain layer).
//
//     Ref<CAShapeLayer> ring = CAShapeLayer::layer();
//     ring->setPath(CGPathCreateWithEllipseInRect(CGRectInset(CGRectMake(0, 0, 60, 60), 1.25, 1.25), nullptr));
//     ring->setStrokeColor(CGColorCreateSRGB(1, 1, 1, 1));
//     ring->setFillColor(nullptr);
//     ring->setLineWidth(2.5);
//
// The defaults are the platform's: no path, an opaque black fill, no stroke, a line 1 wide.
// The shape's properties are not animated.

#include <quartz/CALayer.h>

class CAShapeLayer : public CALayer {
public:
    static Class staticClass();
    static Ref<CAShapeLayer> layer();

    CAShapeLayer() = default;

    CGPath* path() const { return m_path.get(); }
    // A path still being built (a CGMutablePath) is copied, so that what the layer draws
    // changes only through its setters.
    void setPath(Ref<CGPath> path) { assignDrawn(m_path, keptPath(std::move(path))); }
    CGColor* fillColor() const { return m_fillColor.get(); }
    void setFillColor(Ref<CGColor> color) { assignDrawn(m_fillColor, std::move(color)); }
    CGColor* strokeColor() const { return m_strokeColor.get(); }
    void setStrokeColor(Ref<CGColor> color) { assignDrawn(m_strokeColor, std::move(color)); }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { assignDrawn(m_lineWidth, width); }

private:
    Ref<CGPath> m_path;
    Ref<CGColor> m_fillColor { CGColorCreateSRGB(0, 0, 0, 1) };
    Ref<CGColor> m_strokeColor;
    double m_lineWidth { 1 };
};
