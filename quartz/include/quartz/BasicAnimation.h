#pragma once

// An animation along a timing curve: progress is the curve's value at the fraction of the
// duration gone by.
//
//     Ref<CALayer> layer = CALayer::layer();
//     Ref<CABasicAnimation> fade = make<CABasicAnimation>(CALayerProperty::Opacity, 1.0, 0.0, 0.1, 0.0,
//         CAMediaTimingFunction::easeInEaseOut());
//     layer->addAnimation(fade);

#include <quartz/Animation.h>
#include <quartz/TimingFunction.h>

class CABasicAnimation final : public CAAnimation {
public:
    static Class staticClass();

    CABasicAnimation(CALayerProperty, CAAnimationValue from, CAAnimationValue to, double duration, double delay, CAMediaTimingFunction,
        unsigned long options = 0);

    const CAMediaTimingFunction& timingFunction() const { return m_timingFunction; }

    double progressAt(double elapsed) const override;

private:
    CAMediaTimingFunction m_timingFunction;
};
