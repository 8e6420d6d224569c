/*
 * Registers UIVisualEffect as a runtime class under NSObject, built once.
 */
#include <runtime/ClassBuilder.h>
#include <uikit/UIVisualEffect.h>

Class UIVisualEffect::staticClass()
{
    static Class cls = rt::ClassBuilder<UIVisualEffect>("UIVisualEffect", NSObject::staticClass()).build();
    return cls;
}
