#pragma once

// What SpringBoard tells a host about its own work, so that the simulator can write it into a
// trace: each launch request, each of its own deletions of layouts, each of its own gesture
// callbacks and each reveal of system search. Nothing here changes what SpringBoard does; with
// no observer installed the reports go nowhere.
//
//     std::vector<std::string> launched;
//     springboard::setEventObserver({ .launch = [&](NSString* bundleIdentifier) { launched.push_back(bundleIdentifier->utf8()); } });

#include <foundation/NSString.h>

#include <functional>
#include <string_view>

namespace springboard {

struct EventObserver {
    // launchApplicationWithIdentifier:suspended: was called (the identifier may be null).
    std::function<void(NSString* bundleIdentifier)> launch {};
    // SpringBoard's own deletion of an application's layouts ran.
    std::function<void(NSString* bundleIdentifier)> deleteLayouts {};
    // SpringBoard's own gesture callback ran: "didBeginGesture", "didUpdateGesture" or
    // "didEndGesture".
    std::function<void(std::string_view call)> gestureCallback {};
    // System search was revealed.
    std::function<void()> spotlight {};
};

// Installs the observer and returns the previous one.
EventObserver setEventObserver(EventObserver);

void reportLaunch(NSString* bundleIdentifier);
void reportDeleteLayouts(NSString* bundleIdentifier);
void reportGestureCallback(std::string_view call);
void reportSpotlight();

}
