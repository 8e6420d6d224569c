// The accessibility settings, the notifications posted to the screen reader and the reading of
// a view tree as the screen reader reads it.

#include <foundation/NSArray.h>
#include <foundation/NSNotificationCenter.h>
#include <runtime/Diagnostics.h>
#include <uikit/UIAccessibility.h>
#include <uikit/UIView.h>

NSString* const UIAccessibilityReduceMotionStatusDidChangeNotification
    = NSString::constantString("UIAccessibilityReduceMotionStatusDidChangeNotification");
NSString* const UIAccessibilityVoiceOverStatusDidChangeNotification
    = NSString::constantString("UIAccessibilityVoiceOverStatusDidChangeNotification");

namespace {

struct Settings {
    bool reduceMotion { false };
    bool voiceOver { false };
};

Settings& settings()
{
    static Settings current;
    return current;
}

uikit::AccessibilityObserver& observer()
{
    // Never destroyed, as the impact generators' observer: a post during static teardown must
    // not reach a dead function.
    static auto* installed = new uikit::AccessibilityObserver();
    return *installed;
}

void change(bool& setting, bool enabled, NSString* notification)
{
    rt::assertMainThread();
    if (setting == enabled)
        return;
    setting = enabled;
    NSNotificationCenter::defaultCenter()->postNotificationName(notification, nullptr);
}

// Whether the view, or a view it stands in, hides what it holds.
bool concealed(UIView* view)
{
    for (UIView* v = view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() <= 0)
            return true;
    }
    return false;
}

void collect(UIView* view, std::vector<uikit::AccessibilityElement>& out)
{
    if (view->isHidden() || view->alpha() <= 0)
        return;
    if (msgSend<bool>(view, NIM_SEL("isAccessibilityElement"))) {
        out.push_back({ view, msgSend<Ref<NSString>>(view, NIM_SEL("accessibilityLabel")),
            msgSend<UIAccessibilityTraits>(view, NIM_SEL("accessibilityTraits")), view->convertRectToView(view->bounds(), nullptr) });
        return;
    }
    // Held for the walk: answering may make a new array that nothing else keeps.
    Ref<NSArray> order = msgSend<Ref<NSArray>>(view, NIM_SEL("accessibilityElements"));
    if (order) {
        for (const Ref<Object>& entry : *order) {
            auto* child = objectCast<UIView>(entry.get());
            // A view that has left the container (a replaced subview the list still names) is
            // no longer on screen there.
            if (child && child != view && child->isDescendantOfView(view))
                collect(child, out);
        }
        return;
    }
    // A copy: nothing read here should change the tree, but the walk must not depend on it.
    std::vector<Ref<UIView>> subviews = view->subviewList();
    for (const Ref<UIView>& subview : subviews)
        collect(subview.get(), out);
}

}

void UIView::setAccessibilityLabel(NSString* label)
{
    // A copy of its own, so that a mutable string changed later does not change what is read.
    m_accessibilityLabel = label ? label->copy() : nullptr;
}

void UIView::setAccessibilityElements(NSArray* elements) { m_accessibilityElements = elements ? elements->copy() : nullptr; }

bool UIAccessibilityIsReduceMotionEnabled() { return settings().reduceMotion; }

bool UIAccessibilityIsVoiceOverRunning() { return settings().voiceOver; }

void UIAccessibilityPostNotification(UIAccessibilityNotifications notification, Object* argument)
{
    rt::assertMainThread();
    // With the screen reader off nothing listens.
    if (!settings().voiceOver || !observer())
        return;
    // Called through a copy, so that an observer that installs another runs to its end.
    uikit::AccessibilityObserver current = observer();
    current(notification, argument);
}

namespace uikit {

void setReduceMotionEnabled(bool enabled)
{
    change(settings().reduceMotion, enabled, UIAccessibilityReduceMotionStatusDidChangeNotification);
}

void setVoiceOverRunning(bool running) { change(settings().voiceOver, running, UIAccessibilityVoiceOverStatusDidChangeNotification); }

AccessibilityObserver setAccessibilityObserver(AccessibilityObserver next)
{
    AccessibilityObserver previous = std::move(observer());
    observer() = std::move(next);
    return previous;
}

std::vector<AccessibilityElement> accessibilityElements(UIView* root)
{
    std::vector<AccessibilityElement> elements;
    if (!root || concealed(root))
        return elements;
    // Reading geometry brings layout up to date first, so every frame is a laid-out one.
    collect(root, elements);
    return elements;
}

}
