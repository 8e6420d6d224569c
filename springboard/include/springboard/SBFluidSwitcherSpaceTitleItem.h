#pragma once

// SBFluidSwitcherSpaceTitleItem is the title above a card of the app switcher: the
// application's name, and under it a subtitle. SpringBoard's own subtitle is the display name
// of the application that the item's display item names (null without one, or for an
// application that is not installed).

#include <springboard/SBDisplayItem.h>

class SBFluidSwitcherSpaceTitleItem : public NSObject {
public:
    static Class staticClass();

    SBFluidSwitcherSpaceTitleItem() = default;
    explicit SBFluidSwitcherSpaceTitleItem(SBDisplayItem* item)
        : m_displayItem(item)
    {
    }

    SBDisplayItem* displayItem() const { return m_displayItem.get(); }
    Ref<NSString> subtitleText() const;

private:
    Ref<SBDisplayItem> m_displayItem;
};
