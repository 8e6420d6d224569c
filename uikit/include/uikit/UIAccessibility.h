#pragma once

// Accessibility: the two settings of the phone that change how applications should behave
// (reduce motion, and the screen reader being on), the notifications an application posts to
// the screen reader, and the host's side of them. What each view tells the screen reader about
// itself (isAccessibilityElement, accessibilityLabel, accessibilityTraits and the reading order
// of a container, accessibilityElements) is UIView's; see UIView.h.
//
//     bool fade = UIAccessibilityIsReduceMotionEnabled(); // fade instead of scaling
//     UIAccessibilityPostNotification(UIAccessibilityAnnouncementNotification, NS("3 apps"));
//
// There is no screen reader here. A host program (the simulator, a test) sets the two
// settings, watches what is posted through one observer, and reads what the screen reader would
// read with uikit::accessibilityElements. Posts while the screen reader is off go nowhere, as on
// the phone. A change of either setting is posted on the default notification center with its
// status notification's name and no object, before the setter returns.

#include <foundation/NSString.h>
#include <uikit/UIGeometry.h>

#include <cstdint>
#include <functional>
#include <vector>

class UIView;

using UIAccessibilityTraits = std::uint64_t;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNone = 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitButton = 1 << 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitLink = 1 << 1;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitImage = 1 << 2;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitSelected = 1 << 3;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitStaticText = 1 << 6;
// The screen reader says "dimmed" for an element with this trait.
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNotEnabled = 1 << 8;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitHeader = 1 << 16;

using UIAccessibilityNotifications = std::uint32_t;
inline constexpr UIAccessibilityNotifications UIAccessibilityScreenChangedNotification = 1000;
inline constexpr UIAccessibilityNotifications UIAccessibilityLayoutChangedNotification = 1001;
// Its argument is the text to speak (an NSString).
inline constexpr UIAccessibilityNotifications UIAccessibilityAnnouncementNotification = 1008;

bool UIAccessibilityIsReduceMotionEnabled();
bool UIAccessibilityIsVoiceOverRunning();
void UIAccessibilityPostNotification(UIAccessibilityNotifications, Object* argument);

// Posted on the default notification center when the setting changes.
extern NSString* const UIAccessibilityReduceMotionStatusDidChangeNotification;
extern NSString* const UIAccessibilityVoiceOverStatusDidChangeNotification;

namespace uikit {

// The host's side: the settings are the process's, off until the host turns them on.
void setReduceMotionEnabled(bool);
void setVoiceOverRunning(bool);

// Sees every notification posted while the screen reader is on. Installs the observer and
// returns the previous one.
using AccessibilityObserver = std::function<void(UIAccessibilityNotifications, Object* argument)>;
AccessibilityObserver setAccessibilityObserver(AccessibilityObserver);

struct AccessibilityElement {
    Ref<UIView> view;
    Ref<NSString> label;
    UIAccessibilityTraits traits { UIAccessibilityTraitNone };
    // In the window's coordinates (the root's, when the view is in no window).
    CGRect frame { CGRectZero };
};

// What the screen reader reads of the subtree, in its reading order. A view that is hidden or
// at alpha 0, or stands in one that is, is skipped with everything in it. A view that is an
// element is read as one and its subviews are not looked at; one that is not is looked through
// to the views of its accessibilityElements, in that order, when it has them (entries that are
// not views inside it are left out), else to its subviews, back to front. Everything is asked
// through the run time, so subclasses that answer for themselves are heard.
std::vector<AccessibilityElement> accessibilityElements(UIView* root);

}
