/*
 * Describes CAShapeLayer to the runtime as a subclass of CALayer, adding path, colour and line
 * width accessors, and makes instances of it.
 */
#include <quartz/CAShapeLayer.h>
#include <runtime/ClassBuilder.h>

Class CAShapeLayer::staticClass()
{
    // Asking for the CALayer class builds the superclass first. The layer selector is registered
    // again so that this class answers with a CAShapeLayer.
    static Class cls = rt::ClassBuilder<CAShapeLayer>("CAShapeLayer", CALayer::staticClass())
                           .classMethod<&CAShapeLayer::layer>("layer")
                           .method<&CAShapeLayer::path>("path")
                           .method<&CAShapeLayer::setPath>("setPath:")
                           .method<&CAShapeLayer::fillColor>("fillColor")
                           .method<&CAShapeLayer::setFillColor>("setFillColor:")
                           .method<&CAShapeLayer::strokeColor>("strokeColor")
                           .method<&CAShapeLayer::setStrokeColor>("setStrokeColor:")
                           .method<&CAShapeLayer::lineWidth>("lineWidth")
                           .method<&CAShapeLayer::setLineWidth>("setLineWidth:")
                           .build();
    return cls;
}

Ref<CAShapeLayer> CAShapeLayer::layer() { return make<CAShapeLayer>(); }
