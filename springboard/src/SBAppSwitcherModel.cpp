#include <springboard/SBAppSwitcherModel.h>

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

void SBAppSwitcherModel::setLayouts(NSArray* layouts)
{
    m_layouts = NSMutableArray::array();
    if (!layouts)
        return;
    for (auto& object : *layouts) {
        if (objectCast<SBAppLayout>(object.get()))
            m_layouts->addObject(object.get());
    }
}

NSMutableArray* SBAppSwitcherModel::ensureList()
{
    if (!m_layouts)
        m_layouts = NSMutableArray::array();
    return m_layouts.get();
}

void SBAppSwitcherModel::addLayoutToFront(SBAppLayout* layout)
{
    if (layout)
        ensureList()->insertObject(layout, 0);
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
    if (Ref<SBAppLayout> existing = layoutShowing(bundleIdentifier)) {
        list->removeObjectAtIndex(list->indexOfObject(existing.get()));
        list->insertObject(existing.get(), 0);
        return existing.get();
    }
    Ref<SBAppLayout> fresh = SBAppLayout::layoutWithBundleIdentifiers({ bundleIdentifier->utf8() });
    list->insertObject(fresh.get(), 0);
    return fresh.get();
}

NSUInteger SBAppSwitcherModel::removeLayoutsShowing(NSString* bundleIdentifier)
{
    if (!m_layouts || !bundleIdentifier)
        return 0;
    NSUInteger removed = 0;
    for (NSUInteger i = m_layouts->count(); i-- > 0;) {
        if (static_cast<SBAppLayout*>(m_layouts->objectAtIndex(i))->showsBundleIdentifier(bundleIdentifier)) {
            m_layouts->removeObjectAtIndex(i);
            ++removed;
        }
    }
    return removed;
}
