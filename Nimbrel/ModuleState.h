#pragma once

// The module-level state that the extension's parts share: the overlay's objects, the record
// cache, the recent layouts and the presentation flags. Every variable lives for the life of
// the process, starts zeroed and is exported under its own name with C linkage, so that a host
// (the simulator's dump, a debugger) can read what the extension holds.

#include <runtime/Runtime.h>

class NSUserDefaults;
class NSArray;
class NSMutableDictionary;
class RouterView;
class NimbrelApplicationLayoutContainer;
class UIView;
class UIVisualEffectView;
class UIImpactFeedbackGenerator;

#define NIMBREL_EXPORT __attribute__((visibility("default")))

// A strong reference held by the module for the life of the process: storing a new object
// retains it and releases the old one. Unlike Ref it has no destructor, because nothing of the
// module is ever torn down, and a destructor would run at exit after the platform's own
// objects are gone. It is one pointer wide, so a host can read it as a plain object pointer.
template<typename T> class ModuleRef {
public:
    constexpr ModuleRef() = default;
    ModuleRef(const ModuleRef&) = delete;

    ModuleRef& operator=(T* object)
    {
        if (object)
            object->retain();
        T* old = m_object;
        m_object = object;
        if (old)
            old->release();
        return *this;
    }
    ModuleRef& operator=(const Ref<T>& object) { return *this = object.get(); }
    ModuleRef& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    operator T*() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object { nullptr };
};

extern "C" {
NIMBREL_EXPORT extern ModuleRef<NSUserDefaults> prefs;
NIMBREL_EXPORT extern bool isEnabled;
// SpringBoard's main switcher controller, reached only through the runtime.
NIMBREL_EXPORT extern ModuleRef<Object> mainAppSwitcherVC;
NIMBREL_EXPORT extern ModuleRef<NSArray> appLayouts;
NIMBREL_EXPORT extern ModuleRef<RouterView> router;
NIMBREL_EXPORT extern ModuleRef<NimbrelApplicationLayoutContainer> container;
NIMBREL_EXPORT extern ModuleRef<UIVisualEffectView> nimbrelBackgroundBlurView;
NIMBREL_EXPORT extern ModuleRef<UIImpactFeedbackGenerator> impactFeedbackGenerator;
NIMBREL_EXPORT extern ModuleRef<UIView> sbfTouchPassThroughTransitionView;
NIMBREL_EXPORT extern ModuleRef<NSMutableDictionary> mutableReusableContainersData;
NIMBREL_EXPORT extern bool nimbrelViewIsInitialized;
NIMBREL_EXPORT extern bool handleRouterGestures;
NIMBREL_EXPORT extern bool routerViewIsPresented;

// Registers the default setting with `prefs` and reads "isEnabled". Only the load entry calls it.
NIMBREL_EXPORT void updateSettings();
}

namespace nimbrel {

// The record cache, `mutableReusableContainersData`, made empty by whichever part needs to
// store in it or delete from it first.
NSMutableDictionary* recordCache();

}
