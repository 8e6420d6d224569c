#include <quartz/CABackdropLayer.h>
#include <runtime/ClassBuilder.h>

Class CABackdropLayer::staticClass()
{
    static Class cls = rt::ClassBuilder<CABackdropLayer>("CABackdropLayer", CALayer::staticClass())
                           .classMethod<&CABackdropLayer::layer>("layer")
                           .method<&CABackdropLayer::blurRadius>("blurRadius")
                           .method<&CABackdropLayer::setBlurRadius>("setBlurRadius:")
                           .method<&CABackdropLayer::saturation>("saturation")
                           .method<&CABackdropLayer::setSaturation>("setSaturation:")
                           .build();
    return cls;
}

Ref<CABackdropLayer> CABackdropLayer::layer() { return make<CABackdropLayer>(); }
