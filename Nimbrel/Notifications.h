#pragma once

// The two things both notification handlers of the extension do: register for their names
// with no sender filter, and read the name of what arrived.

#include <foundation/Foundation.h>

#include <initializer_list>

namespace nimbrel {

inline void observeNotifications(id observer, SEL handler, std::initializer_list<NSString*> names)
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    for (NSString* name : names)
        center->addObserver(observer, handler, name, nullptr);
}

// The notification's name, or null for anything that is not a notification.
inline NSString* notificationName(Object* notification)
{
    auto* typed = objectCast<NSNotification>(notification);
    return typed ? typed->name() : nullptr;
}

}
