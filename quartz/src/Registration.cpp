#include <quartz/Quartz.h>

// Registers every class of the library with the run time when the library is loaded, so that
// classes are found by name before anything has used them.
void quartz::registerClasses()
{
    CGColor::staticClass();
    CGPath::staticClass();
    CGMutablePath::staticClass();
    CGImage::staticClass();
    CAAnimation::staticClass();
    CABasicAnimation::staticClass();
    CASpringAnimation::staticClass();
    CAAnimationGroup::staticClass();
    CALayer::staticClass();
    CAShapeLayer::staticClass();
    CATextLayer::staticClass();
    CABackdropLayer::staticClass();
    CGContext::staticClass();
}

namespace {
[[maybe_unused]] const bool registered = (quartz::registerClasses(), true);
}
