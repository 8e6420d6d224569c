/*
 * Holds the display items that make up one entry of the switcher and answers which applications
 * that entry shows. Both constructors leave the item array non-null, so the lookups walk it
 * without a check. The factory turns plain bundle identifiers into items and goes through the
 * array constructor.
 */
#include <foundation/NSMutableArray.h>
#include <springboard/SBAppLayout.h>

Class SBAppLayout::staticClass()
{
    static Class cls = rt::ClassBuilder<SBAppLayout>("SBAppLayout", NSObject::staticClass())
                           .method<&SBAppLayout::allItems>("allItems")
                           .method<&SBAppLayout::description>("description")
                           .build();
    return cls;
}

SBAppLayout::SBAppLayout()
    : m_items(NSArray::array())
{
}

// Copies the array, so a caller that goes on changing a mutable one does not alter the layout;
// null gives an empty layout.
SBAppLayout::SBAppLayout(NSArray* items)
    : m_items(items ? items->copy() : NSArray::array())
{
}

Ref<SBAppLayout> SBAppLayout::layoutWithBundleIdentifiers(const std::vector<std::string>& bundleIdentifiers)
{
    Ref<NSMutableArray> items = NSMutableArray::array();
    for (auto& identifier : bundleIdentifiers)
        items->addObject(make<SBDisplayItem>(NSString::stringWithUTF8String(identifier.c_str()).get()));
    return make<SBAppLayout>(items.get());
}

bool SBAppLayout::showsBundleIdentifier(NSString* bundleIdentifier) const
{
    if (!bundleIdentifier)
        return false;
    // Items of another class or without an identifier are skipped, so they match nothing.
    for (auto& object : *m_items) {
        auto* item = objectCast<SBDisplayItem>(object.get());
        if (item && item->bundleIdentifier() && item->bundleIdentifier()->isEqualToString(bundleIdentifier))
            return true;
    }
    return false;
}

NSString* SBAppLayout::firstBundleIdentifier() const
{
    auto* item = objectCast<SBDisplayItem>(m_items->firstObject());
    return item ? item->bundleIdentifier() : nullptr;
}

Ref<NSString> SBAppLayout::description() const
{
    std::string text = "<SBAppLayout:";
    for (auto& object : *m_items) {
        auto* item = objectCast<SBDisplayItem>(object.get());
        text += " " + (item && item->bundleIdentifier() ? item->bundleIdentifier()->utf8() : std::string("(null)"));
    }
    return make<NSString>(text + ">");
}
