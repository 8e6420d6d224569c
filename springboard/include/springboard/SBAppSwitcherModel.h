#pragma once

// SBAppSwitcherModel holds the app switcher's recent layouts, most recently used first. It
// has no list at all until the first layout enters it (recentAppLayouts answers null then, as
// SpringBoard's does before it has any); afterwards the list may be empty.
//
// The rules of the switcher live here: a launch moves the application's layout to the head
// (or makes a new one-item layout there), and a deletion takes out every layout that shows
// the application, whichever of its display items does.

#include <foundation/NSArray.h>
#include <foundation/NSMutableArray.h>
#include <springboard/SBAppLayout.h>

#include <string>
#include <unordered_map>

class SBAppSwitcherModel : public NSObject {
public:
    static Class staticClass();

    SBAppSwitcherModel() = default;

    // A copy, so that a caller walking it is not disturbed by later changes; null before the
    // switcher has had any layout.
    Ref<NSArray> recentAppLayouts() const;
    NSUInteger count() const { return m_layouts ? m_layouts->count() : 0; }

    // Replaces the whole list (SpringBoard's state at start).
    void setLayouts(NSArray*);
    // Forgets the list, so that recentAppLayouts answers null again.
    void clear()
    {
        m_layouts = nullptr;
        m_showing.clear();
    }

    void addLayoutToFront(Ref<SBAppLayout>);
    // The first layout that shows the application, or null.
    SBAppLayout* layoutShowing(NSString* bundleIdentifier) const;
    // Moves the first layout that shows the application to the head, or makes a new one-item
    // layout there when none does. Returns the layout now at the head.
    SBAppLayout* bringApplicationToFront(NSString* bundleIdentifier);
    // Takes out every layout that shows the application; answers how many went.
    NSUInteger removeLayoutsShowing(NSString* bundleIdentifier);

private:
    NSMutableArray* ensureList();
    void insertAtHead(Ref<SBAppLayout>);
    // Counts the layout in (or out of) the index, once for each application it shows.
    void index(SBAppLayout*, int change);

    Ref<NSMutableArray> m_layouts;
    // How many layouts of the list show each application. A deletion knows from it how many
    // layouts it has to find, so it stops at the last one instead of walking the whole list;
    // a start-up that deletes thousands of applications one by one stays linear.
    std::unordered_map<std::string, std::size_t> m_showing;
};
