/*
 * Delivers notifications synchronously, on the main thread, to observers in the order they were
 * added. Each addObserver call makes a Registration with weak links, so registering does not keep
 * the observer or the sender alive. Posting walks a snapshot of shared registrations: a removal
 * sets a flag that a running post can see, while an observer added during a post waits for the
 * next one. Dead and removed registrations are swept out by prune on adding, posting and removing.
 */
#include <foundation/NSNotificationCenter.h>

#include <algorithm>
#include <utility>

// Shared between m_registrations and the snapshots of running posts, so the removed flag reaches
// both.
struct NSNotificationCenter::Registration {
    WeakRef<Object> observer;
    SEL selector;
    Ref<NSString> name;
    // A registration for one sender remembers it weakly; once the sender is gone the
    // registration can never match again, even if a new object takes its address.
    bool hasObject;
    WeakRef<Object> object;
    bool removed { false };

    // A null name accepts each posted name and hasObject false accepts each sender. The sender is
    // compared by address, not by isEqual:.
    bool matches(NSString* postedName, Object* postedObject) const
    {
        if (removed || !observer.get())
            return false;
        if (name && !name->isEqualToString(postedName))
            return false;
        if (hasObject) {
            // Null here means the sender has gone. Without this check a post with a null sender
            // would match the dead registration, as null equals null.
            Object* sender = object.get();
            if (!sender || sender != postedObject)
                return false;
        }
        return true;
    }
};

Class NSNotificationCenter::staticClass()
{
    static Class cls
        = rt::ClassBuilder<NSNotificationCenter>("NSNotificationCenter", NSObject::staticClass())
              .classMethod<&NSNotificationCenter::defaultCenter>("defaultCenter")
              .method<&NSNotificationCenter::addObserver>("addObserver:selector:name:object:")
              .method<&NSNotificationCenter::postNotificationName>("postNotificationName:object:")
              .method<&NSNotificationCenter::postNotification>("postNotification:")
              .method<static_cast<void (NSNotificationCenter::*)(Object*)>(&NSNotificationCenter::removeObserver)>("removeObserver:")
              .method<static_cast<void (NSNotificationCenter::*)(Object*, NSString*, Object*)>(&NSNotificationCenter::removeObserver)>(
                  "removeObserver:name:object:")
              .build();
    return cls;
}

NSNotificationCenter* NSNotificationCenter::defaultCenter()
{
    // The center lives for the life of the process, as the platform's does.
    static NSNotificationCenter* center = make<NSNotificationCenter>().leakRef();
    return center;
}

// Nothing looks for duplicates: adding the same observer twice makes two registrations, and its
// handler runs twice per post.
void NSNotificationCenter::addObserver(Object* observer, SEL selector, NSString* name, Object* object)
{
    rt::assertMainThread();
    if (!observer || !selector)
        return;
    prune();
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->selector = selector;
    registration->name = name ? name->copy() : nullptr;
    // Recorded apart from the weak link, which reads null both when no sender was given and when
    // the sender has died.
    registration->hasObject = object != nullptr;
    registration->object = object;
    m_registrations.push_back(std::move(registration));
}

void NSNotificationCenter::postNotificationName(NSString* name, Object* object)
{
    Ref<NSNotification> notification = NSNotification::notificationWithName(name, object);
    postNotification(notification.get());
}

void NSNotificationCenter::postNotification(NSNotification* notification)
{
    rt::assertMainThread();
    if (!notification)
        return;
    // Handlers may drop the caller's last reference to the notification; this one lasts until the
    // loop is done.
    Ref<NSNotification> keep = notification;
    if (m_watcher) {
        // A copy, so that a watcher that replaces itself does not destroy the running function.
        PostWatcher watcher = m_watcher;
        watcher(notification->name(), notification->object());
    }
    std::vector<std::shared_ptr<Registration>> snapshot = m_registrations;
    for (auto& registration : snapshot) {
        // Tested just before each call rather than up front, so an observer removed by an earlier
        // handler in this same post is skipped.
        if (!registration->matches(notification->name(), notification->object()))
            continue;
        // Held for the length of the call, so an observer that releases itself from inside its
        // handler finishes the handler first.
        Ref<Object> observer = registration->observer.strong();
        msgSend<void>(observer, registration->selector, notification);
    }
    prune();
}

void NSNotificationCenter::removeObserver(Object* observer) { removeObserver(observer, nullptr, nullptr); }

// A null name or object acts as a wildcard. A given name removes only registrations made with that
// name, so one made with a null name stays.
void NSNotificationCenter::removeObserver(Object* observer, NSString* name, Object* object)
{
    rt::assertMainThread();
    if (!observer)
        return;
    for (auto& registration : m_registrations) {
        if (registration->observer.get() != observer)
            continue;
        if (name && !(registration->name && registration->name->isEqualToString(name)))
            continue;
        if (object && registration->object.get() != object)
            continue;
        registration->removed = true;
    }
    prune();
}

// Hands back the previous watcher, so a caller can put it back later.
NSNotificationCenter::PostWatcher NSNotificationCenter::setPostWatcher(PostWatcher watcher)
{
    return std::exchange(m_watcher, std::move(watcher));
}

void NSNotificationCenter::prune()
{
    std::erase_if(m_registrations, [](const std::shared_ptr<Registration>& registration) {
        return registration->removed || !registration->observer.get() || (registration->hasObject && !registration->object.get());
    });
}
