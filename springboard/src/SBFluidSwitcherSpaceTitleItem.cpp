/*
 * Gives a switcher title item its subtitle: the display name of the application its display item
 * refers to, looked up in the shared controller at each call. Without a display item or an
 * installed application there is no subtitle, and the result is null.
 */
#include <springboard/SBApplicationController.h>
#include <springboard/SBFluidSwitcherSpaceTitleItem.h>

Class SBFluidSwitcherSpaceTitleItem::staticClass()
{
    static Class cls = rt::ClassBuilder<SBFluidSwitcherSpaceTitleItem>("SBFluidSwitcherSpaceTitleItem", NSObject::staticClass())
                           .method<&SBFluidSwitcherSpaceTitleItem::displayItem>("displayItem")
                           .method<&SBFluidSwitcherSpaceTitleItem::subtitleText>("subtitleText")
                           .build();
    return cls;
}

Ref<NSString> SBFluidSwitcherSpaceTitleItem::subtitleText() const
{
    if (!m_displayItem)
        return nullptr;
    SBApplication* application
        = SBApplicationController::sharedInstance()->applicationWithBundleIdentifier(m_displayItem->bundleIdentifier());
    return application ? application->displayName() : nullptr;
}
