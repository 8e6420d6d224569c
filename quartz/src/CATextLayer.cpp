/*
 * Describes CATextLayer to the runtime as a CALayer subclass and makes instances of it.
 */
#include <quartz/CATextLayer.h>

Class CATextLayer::staticClass()
{
    static Class cls
        = rt::ClassBuilder<CATextLayer>("CATextLayer", CALayer::staticClass()).classMethod<&CATextLayer::layer>("layer").build();
    return cls;
}

Ref<CATextLayer> CATextLayer::layer() { return make<CATextLayer>(); }
