#pragma once

// The test extension's application record: what it makes for an application when asked
// through getPackedLayoutStructForApplication:, holding the bundle identifier and the name.

#include <foundation/NSString.h>

class TestExtensionRecord : public NSObject {
public:
    static Class staticClass();

    TestExtensionRecord() = default;
    TestExtensionRecord(NSString* bundleID, NSString* name)
        : m_bundleID(bundleID)
        , m_name(name)
    {
    }

    NSString* appBundleID() const { return m_bundleID.get(); }
    NSString* appName() const { return m_name.get(); }

private:
    Ref<NSString> m_bundleID;
    Ref<NSString> m_name;
};
