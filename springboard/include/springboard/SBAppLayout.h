#pragma once

// SBAppLayout is one entry of the app switcher: the display items it shows, in order. Most
// layouts show one application; a split view shows two; a layout may also show none.
//
//     Ref<SBAppLayout> layout = SBAppLayout::layoutWithBundleIdentifiers({ "com.example.mail" });
//     Ref<NSArray> items = msgSend<Ref<NSArray>>(layout, NIM_SEL("allItems"));

#include <foundation/NSArray.h>
#include <springboard/SBDisplayItem.h>

#include <string>
#include <vector>

class SBAppLayout : public NSObject {
public:
    static Class staticClass();

    SBAppLayout();
    explicit SBAppLayout(NSArray* items);

    static Ref<SBAppLayout> layoutWithBundleIdentifiers(const std::vector<std::string>&);

    NSArray* allItems() const { return m_items.get(); }

    // Whether any of its display items shows the application.
    bool showsBundleIdentifier(NSString*) const;
    // The bundle identifier of the first display item, or null.
    NSString* firstBundleIdentifier() const;

    Ref<NSString> description() const override;

private:
    Ref<NSArray> m_items;
};
