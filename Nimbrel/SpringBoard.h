#pragma once

// What the extension relies on of SpringBoard, and nothing more: the classes it names and the
// operations it calls. SpringBoard's objects are opaque here; every call goes through the
// runtime, so SpringBoard's own implementations, other hooks and nil messaging all apply.

#include <foundation/Foundation.h>
#include <quartz/Geometry.h>
#include <uikit/UIImage.h>

namespace sb {

// The main switcher controller's recent layouts, most recent first, or null.
inline Ref<NSArray> recentAppLayouts(Object* controller) { return msgSend<Ref<NSArray>>(controller, NIM_SEL("recentAppLayouts")); }

// The active interface orientation; 1 is portrait. Zero without a controller.
inline long long activeInterfaceOrientation(Object* controller)
{
    return msgSend<long long>(controller, NIM_SEL("sbActiveInterfaceOrientation"));
}

// Deletes every layout of the application from the switcher.
inline void deleteAppLayoutsMatchingBundleIdentifier(Object* controller, NSString* bundleIdentifier)
{
    msgSend<void>(controller, NIM_SEL("_deleteAppLayoutsMatchingBundleIdentifier:"), bundleIdentifier);
}

// A layout's display items, in order.
inline Ref<NSArray> allItems(Object* layout) { return msgSend<Ref<NSArray>>(layout, NIM_SEL("allItems")); }

// The bundle identifier of a display item or an application.
inline Ref<NSString> bundleIdentifier(Object* itemOrApplication)
{
    return msgSend<Ref<NSString>>(itemOrApplication, NIM_SEL("bundleIdentifier"));
}

// The bundle identifier of a layout: that of its first display item; the others are never
// looked at. Null for a null layout or one without items.
inline Ref<NSString> bundleIdentifierOfLayout(Object* layout)
{
    Ref<NSArray> items = allItems(layout);
    Object* first = items ? items->firstObject() : nullptr;
    return first ? bundleIdentifier(first) : nullptr;
}

inline Ref<NSString> displayName(Object* application) { return msgSend<Ref<NSString>>(application, NIM_SEL("displayName")); }

// The application playing media, or null. The media controller's class is looked up by name
// on first use and kept.
inline Ref<Object> nowPlayingApplication()
{
    static Class mediaController = objc_getClass("SBMediaController");
    Ref<Object> shared = msgSend<Ref<Object>>(mediaController, NIM_SEL("sharedInstance"));
    return msgSend<Ref<Object>>(shared, NIM_SEL("nowPlayingApplication"));
}

// The application in front, or null on the home screen.
Ref<Object> frontMostApplication();

// Asks SpringBoard to bring the application to the front (not suspended).
void launchApplication(NSString* bundleIdentifier);

// The home-screen icon of the application, in the icon format the extension shows, at the
// screen's scale.
Ref<UIImage> applicationIcon(NSString* bundleIdentifier);

// Shows system search, through the accessibility server. Where SpringBoard has no such server,
// or it gives none, nothing happens.
void revealSpotlight();

// The deck switcher's controller class, looked up by name until SpringBoard has it; null before.
Class deckSwitcherViewControllerClass();

// Whether the object is one of SpringBoard's touch-pass-through views.
bool isTouchPassThroughView(Object*);

// Whether the deck switcher that owns the host view stands over the front application with
// its own deck of cards, so that a picture of the host shows that deck. False for a null
// controller and for one that cannot tell.
bool deckCoversFrontMostApplication(Object* deckSwitcher);

// The gesture's current event and what it carries.
inline Ref<Object> gestureEvent(Object* gesture) { return msgSend<Ref<Object>>(gesture, NIM_SEL("gestureEvent")); }
inline CGPoint locationInContainerView(Object* event) { return msgSend<CGPoint>(event, NIM_SEL("locationInContainerView")); }
inline unsigned long long phase(Object* event) { return msgSend<unsigned long long>(event, NIM_SEL("phase")); }
inline double peakSpeed(Object* event) { return msgSend<double>(event, NIM_SEL("peakSpeed")); }

inline Ref<Object> displayItem(Object* titleItem) { return msgSend<Ref<Object>>(titleItem, NIM_SEL("displayItem")); }

}
