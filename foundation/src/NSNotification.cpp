/*
 * Bundles a name, a sender and an optional dictionary into the object that NSNotificationCenter
 * passes to its observers. The name and dictionary are taken through copy and the sender is stored
 * as passed, because observers are matched on its identity.
 */
#include <foundation/NSNotification.h>

Class NSNotification::staticClass()
{
    static Class cls = rt::ClassBuilder<NSNotification>("NSNotification", NSObject::staticClass())
                           .classMethod<&NSNotification::notificationWithName>("notificationWithName:object:userInfo:")
                           .method<&NSNotification::name>("name")
                           .method<&NSNotification::object>("object")
                           .method<&NSNotification::userInfo>("userInfo")
                           .method<&NSNotification::description>("description")
                           .build();
    return cls;
}

Ref<NSNotification> NSNotification::notificationWithName(NSString* name, Object* object, NSDictionary* userInfo)
{
    auto notification = make<NSNotification>();
    notification->m_name = name ? name->copy() : nullptr;
    notification->m_object = object;
    notification->m_userInfo = userInfo ? userInfo->copy() : nullptr;
    return notification;
}

Ref<NSString> NSNotification::description() const
{
    // The trailing arguments are variadic, so the references are passed as raw pointers. The
    // c_str() pointer stays valid because the name lives at least until the full call has ended.
    return NSString::stringWithFormat(NS("<%s: %p> {name = %@; object = %@; userInfo = %@}"), isa()->name().c_str(),
        static_cast<const void*>(this), m_name.get(), m_object.get(), m_userInfo.get());
}
