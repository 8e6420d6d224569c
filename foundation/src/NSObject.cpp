/*
 * Gives objects their default description and provides the two helpers that collections use to
 * describe and compare elements. The helpers work by selector on a plain Object, so an element
 * need not derive from NSObject, and fall back to address or identity when it does not respond.
 */
#include <foundation/NSObject.h>
#include <foundation/NSString.h>

#include <cstdio>

namespace {

Ref<NSString> addressDescription(const Object* object)
{
    // Only the address part goes through the fixed buffer; the class name, whatever its length, is
    // joined on as a string.
    char text[64];
    std::snprintf(text, sizeof text, ": %p>", static_cast<const void*>(object));
    return make<NSString>("<" + object->isa()->name() + text);
}

}

Class NSObject::staticClass()
{
    static Class cls = rt::ClassBuilder<NSObject>("NSObject", Object::staticClass())
                           .method<&NSObject::init>("init")
                           .method<&NSObject::self>("self")
                           .method<&NSObject::getClass>("class")
                           .method<&NSObject::description>("description")
                           .method<&NSObject::isEqual>("isEqual:")
                           .method<&NSObject::hash>("hash")
                           .method<&Object::respondsToSelector>("respondsToSelector:")
                           .method<&Object::isKindOfClass>("isKindOfClass:")
                           .method<&Object::isMemberOfClass>("isMemberOfClass:")
                           .build();
    return cls;
}

// Must not go through ns::describe, which sends description and would come straight back here.
Ref<NSString> NSObject::description() const { return addressDescription(this); }

Ref<NSString> ns::describe(Object* object)
{
    if (!object)
        return nullptr;
    if (!object->respondsToSelector(NIM_SEL("description")))
        return addressDescription(object);
    Ref<Object> text = msgSend<Ref<Object>>(object, NIM_SEL("description"));
    if (auto* string = objectCast<NSString>(text.get()))
        return string;
    // A description that is not a string says nothing usable; describe the object plainly.
    return addressDescription(object);
}

bool ns::objectsEqual(Object* a, Object* b)
{
    // Identity settles it first, so two nulls are equal, and a NaN number equals itself here
    // although its isEqual: says otherwise.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (!a->respondsToSelector(NIM_SEL("isEqual:")))
        return false;
    return msgSend<bool>(a, NIM_SEL("isEqual:"), b);
}
