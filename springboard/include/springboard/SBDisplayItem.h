#pragma once

// SBDisplayItem is one thing a switcher layout shows: an application, named by its bundle
// identifier. A layout of two items is a split view.

#include <foundation/NSString.h>

class SBDisplayItem : public NSObject {
public:
    static Class staticClass();

    SBDisplayItem() = default;
    explicit SBDisplayItem(NSString* bundleIdentifier)
        : m_bundleIdentifier(bundleIdentifier ? bundleIdentifier->copy() : nullptr)
    {
    }

    // Null for an item that names no application.
    NSString* bundleIdentifier() const { return m_bundleIdentifier.get(); }

    Ref<NSString> description() const override;

private:
    Ref<NSString> m_bundleIdentifier;
};
