// The module-level state, zeroed at load, and the reading of the one setting.

#include "ModuleState.h"

#include <foundation/Foundation.h>

extern "C" {
ModuleRef<NSUserDefaults> prefs;
bool isEnabled = false;
ModuleRef<Object> mainAppSwitcherVC;
ModuleRef<NSArray> appLayouts;
ModuleRef<RouterView> router;
ModuleRef<NimbrelApplicationLayoutContainer> container;
ModuleRef<UIVisualEffectView> nimbrelBackgroundBlurView;
ModuleRef<UIImpactFeedbackGenerator> impactFeedbackGenerator;
ModuleRef<UIView> sbfTouchPassThroughTransitionView;
ModuleRef<NSMutableDictionary> mutableReusableContainersData;
bool nimbrelViewIsInitialized = false;
bool handleRouterGestures = false;
bool routerViewIsPresented = false;

void updateSettings()
{
    if (prefs)
        prefs->registerDefaults(NSDictionary::dictionaryWithEntries({ { NS("isEnabled"), NSNumber::numberWithInt(1).get() } }).get());
    // Read through the runtime: numbers and text answer boolValue as the platform reads them,
    // and a missing suite (null) reads false.
    Ref<Object> value = prefs ? prefs->objectForKey(NS("isEnabled")) : nullptr;
    isEnabled = msgSend<bool>(value, NIM_SEL("boolValue"));
}
}

NSMutableDictionary* nimbrel::recordCache()
{
    if (!mutableReusableContainersData)
        mutableReusableContainersData = make<NSMutableDictionary>();
    return mutableReusableContainersData.get();
}
