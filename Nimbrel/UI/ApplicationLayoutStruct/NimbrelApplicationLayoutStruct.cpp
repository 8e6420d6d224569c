#include <UI/ApplicationLayoutStruct/NimbrelApplicationLayoutStruct.h>

namespace {

// A string the record owns: an immutable copy, so that a mutable string handed in and changed
// later leaves the record as it was made.
Ref<NSString> ownCopy(NSString* string) { return string ? string->copy() : nullptr; }

}

// The static local is built on the first call and returned unchanged afterwards. Asking for the
// NSObject class as an argument makes sure the superclass exists before this one is built on it.
Class NimbrelApplicationLayoutStruct::staticClass()
{
    static Class cls = rt::ClassBuilder<NimbrelApplicationLayoutStruct>("NimbrelApplicationLayoutStruct", NSObject::staticClass())
                           .method<&NimbrelApplicationLayoutStruct::initWithSnapshot>("initWithSnapshot:icon:appName:appBundleID:")
                           .method<&NimbrelApplicationLayoutStruct::snapshot>("snapshot")
                           .method<&NimbrelApplicationLayoutStruct::setSnapshot>("setSnapshot:")
                           .method<&NimbrelApplicationLayoutStruct::icon>("icon")
                           .method<&NimbrelApplicationLayoutStruct::setIcon>("setIcon:")
                           .method<&NimbrelApplicationLayoutStruct::appName>("appName")
                           .method<&NimbrelApplicationLayoutStruct::setAppName>("setAppName:")
                           .method<&NimbrelApplicationLayoutStruct::appBundleID>("appBundleID")
                           .method<&NimbrelApplicationLayoutStruct::setAppBundleID>("setAppBundleID:")
                           .method<&NimbrelApplicationLayoutStruct::description>("description")
                           .build();
    return cls;
}

NimbrelApplicationLayoutStruct::~NimbrelApplicationLayoutStruct() = default;

// The base initializer runs first, and when it fails no field is touched.
Ref<NimbrelApplicationLayoutStruct> NimbrelApplicationLayoutStruct::initWithSnapshot(
    UIImage* snapshot, UIImage* icon, NSString* appName, NSString* appBundleID)
{
    if (!NSObject::init())
        return nullptr;
    m_snapshot = snapshot;
    m_icon = icon;
    m_appName = ownCopy(appName);
    m_appBundleID = ownCopy(appBundleID);
    return this;
}

void NimbrelApplicationLayoutStruct::setSnapshot(Ref<UIImage> snapshot) { m_snapshot = std::move(snapshot); }

void NimbrelApplicationLayoutStruct::setIcon(Ref<UIImage> icon) { m_icon = std::move(icon); }

// Null clears the name, since ownCopy passes null through.
void NimbrelApplicationLayoutStruct::setAppName(NSString* appName) { m_appName = ownCopy(appName); }

void NimbrelApplicationLayoutStruct::setAppBundleID(NSString* appBundleID) { m_appBundleID = ownCopy(appBundleID); }

Ref<NSString> NimbrelApplicationLayoutStruct::description() const
{
    return NSString::stringWithFormat(NS("<NimbrelApplicationLayoutStruct: %@>"), m_appBundleID.get());
}
