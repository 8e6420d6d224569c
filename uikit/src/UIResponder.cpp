/*
 * Registers UIResponder with the run time under NSObject, with nextResponder as its one message.
 */
#include <runtime/ClassBuilder.h>
#include <uikit/UIResponder.h>

Class UIResponder::staticClass()
{
    static Class cls = rt::ClassBuilder<UIResponder>("UIResponder", NSObject::staticClass())
                           .method<&UIResponder::nextResponder>("nextResponder")
                           .build();
    return cls;
}
