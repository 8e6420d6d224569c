#pragma once

// NSNotificationCenter delivers named notifications to the observers that registered for
// them. Delivery is synchronous: postNotificationName returns only after every matching
// observer has run, in the order in which they registered.
//
//     void observeLayouts(NSNotificationCenter* center, Object* controller, Object* gestureManager)
//     {
//         center->addObserver(controller, NIM_SEL("performSBMainSwitcherViewControllerNotification:"), NS("UpdateAppLayouts"), nullptr);
//         center->postNotificationName(NS("UpdateAppLayouts"), gestureManager);
//     }
//
// Observers are held weakly: an observer that has been freed is skipped and its
// registrations are dropped. A null name matches every name and a null object every sender;
// a registration for one sender matches only posts by that object, and never again once that
// object is gone. The observer's method is called through the run time with the notification
// as its one argument (encoding "v@:@"), so hooks and overrides apply.
//
// A post delivers to the registrations that existed when it began; a registration removed
// during a post is not called afterwards. Posting from inside an observer is allowed and is
// delivered at once, before the outer post goes on.
//
// A host program can watch every post through one post watcher, which sees each post before
// its observers run (the simulator's trace uses it).

#include <foundation/NSNotification.h>

#include <functional>
#include <memory>
#include <vector>

class NSNotificationCenter : public NSObject {
public:
    static Class staticClass();

    using PostWatcher = std::function<void(NSString* name, Object* object)>;

    NSNotificationCenter() = default;

    // The process's center.
    static NSNotificationCenter* defaultCenter();

    void addObserver(Object* observer, SEL selector, NSString* name, Object* object);
    void postNotificationName(NSString* name, Object* object);
    void postNotification(NSNotification*);
    // Removes every registration of the observer.
    void removeObserver(Object* observer);
    // Removes the observer's registrations that match the name and the object; null for
    // either matches all.
    void removeObserver(Object* observer, NSString* name, Object* object);

    // Installs the watcher of every post and returns the previous one; an empty function
    // removes it.
    PostWatcher setPostWatcher(PostWatcher);

private:
    struct Registration;

    void prune();

    std::vector<std::shared_ptr<Registration>> m_registrations;
    PostWatcher m_watcher;
};
