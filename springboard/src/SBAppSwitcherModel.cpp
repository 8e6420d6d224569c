/*
 * Keeps the switcher's layouts, most recent first, together with a count per bundle identifier of
 * the layouts that show it. The paths that add or remove a layout also call index, which keeps the
 * two in step; a move within the list leaves the counts alone. The list stays null until something
 * sets or needs it, and recentAppLayouts then answers null rather than an empty array.
 */
#include <springboard/SBAppSwitcherModel.h>
#include <springboard/SBDisplayItem.h>

#include <algorithm>
#include <vector>

Class SBAppSwitcherModel::staticClass()
{
    static Class cls = rt::ClassBuilder<SBAppSwitcherModel>("SBAppSwitcherModel", NSObject::staticClass())
                           .method<&SBAppSwitcherModel::recentAppLayouts>("recentAppLayouts")
                           .build();
    return cls;
}

Ref<NSArray> SBAppSwitcherModel::recentAppLayouts() const
{
    if (!m_layouts)
        return nullptr;
    return m_layouts->copy();
}

// An identifier counts once per layout, even if two items carry it, because removal counts
// layouts. An entry that reaches zero is erased, so a missing entry means that no layout shows the
// application.
void SBAppSwitcherModel::index(SBAppLayout* layout, int change)
{
    NSArray* items = layout->allItems();
    if (!items)
        return;
    std::vector<std::string> seen;
    for (auto& object : *items) {
        auto* item = objectCast<SBDisplayItem>(object.get());
        if (!item || !item->bundleIdentifier())
            continue;
        std::string identifier = item->bundleIdentifier()->utf8();
        if (std::find(seen.begin(), seen.end(), identifier) != seen.end())
            continue;
        seen.push_back(identifier);
        if (change > 0)
            ++m_showing[identifier];
        else if (auto it = m_showing.find(identifier); it != m_showing.end() && --it->second == 0)
            m_showing.erase(it);
    }
}

void SBAppSwitcherModel::setLayouts(NSArray* layouts)
{
    m_layouts = NSMutableArray::array();
    m_showing.clear();
    if (!layouts)
        return;
    for (auto& object : *layouts) {
        // Objects of other classes are dropped here, which the static_casts in the lookups rely
        // on.
        if (auto* layout = objectCast<SBAppLayout>(object.get())) {
            m_layouts->addObject(layout);
            index(layout, +1);
        }
    }
}

void SBAppSwitcherModel::insertAtHead(Ref<SBAppLayout> layout)
{
    ensureList()->insertObject(layout, 0);
    index(layout.get(), +1);
}

NSMutableArray* SBAppSwitcherModel::ensureList()
{
    if (!m_layouts)
        m_layouts = NSMutableArray::array();
    return m_layouts.get();
}

void SBAppSwitcherModel::addLayoutToFront(Ref<SBAppLayout> layout)
{
    if (layout)
        insertAtHead(std::move(layout));
}

SBAppLayout* SBAppSwitcherModel::layoutShowing(NSString* bundleIdentifier) const
{
    if (!m_layouts)
        return nullptr;
    for (auto& object : *m_layouts) {
        auto* layout = static_cast<SBAppLayout*>(object.get());
        if (layout->showsBundleIdentifier(bundleIdentifier))
            return layout;
    }
    return nullptr;
}

SBAppLayout* SBAppSwitcherModel::bringApplicationToFront(NSString* bundleIdentifier)
{
    if (!bundleIdentifier)
        return nullptr;
    NSMutableArray* list = ensureList();
    // The strong reference keeps the layout alive between its removal and its reinsertion.
    if (Ref<SBAppLayout> existing = layoutShowing(bundleIdentifier)) {
        list->removeObjectAtIndex(list->indexOfObject(existing.get()));
        list->insertObject(existing, 0);
        return existing.get();
    }
    Ref<SBAppLayout> fresh = SBAppLayout::layoutWithBundleIdentifiers({ bundleIdentifier->utf8() });
    insertAtHead(fresh);
    return fresh.get();
}

NSUInteger SBAppSwitcherModel::removeLayoutsShowing(NSString* bundleIdentifier)
{
    if (!m_layouts || !bundleIdentifier)
        return 0;
    auto counted = m_showing.find(bundleIdentifier->utf8());
    if (counted == m_showing.end())
        return 0;
    // Copied because index erases the entry once the last match goes. Removing A from [A], [B],
    // [A, B], [C] expects 2, so the loop stops before [C], and B's count drops from 2 to 1.
    std::size_t expected = counted->second;
    NSUInteger removed = 0;
    for (NSUInteger i = 0; i < m_layouts->count() && removed < expected;) {
        Ref<SBAppLayout> layout = static_cast<SBAppLayout*>(m_layouts->objectAtIndex(i));
        if (layout->showsBundleIdentifier(bundleIdentifier)) {
            m_layouts->removeObjectAtIndex(i);
            index(layout.get(), -1);
            ++removed;
        } else {
            // Advances only past a layout that stays; a removal has already shifted the next one
            // into this place.
            ++i;
        }
    }
    return removed;
}
