#pragma once

// SBHomeScreenView is the home screen: a wallpaper, the status bar, a grid of the installed
// applications' icons with their names, page dots and the dock. It fills the screen and is
// built once, for the screen's size and the applications installed at the time.

#include <foundation/NSArray.h>
#include <uikit/UIView.h>

class SBHomeScreenView : public UIView {
public:
    static Class staticClass();

    SBHomeScreenView() = default;

    // applications: SBApplication objects, in home-screen order. safeAreaTop: where the status
    // bar ends.
    static Ref<SBHomeScreenView> create(CGRect bounds, NSArray* applications, double safeAreaTop);

    // How many icons stand in the grid and in the dock.
    std::size_t gridIconCount() const { return m_gridIcons; }
    std::size_t dockIconCount() const { return m_dockIcons; }

private:
    void build(NSArray* applications, double safeAreaTop);

    std::size_t m_gridIcons { 0 };
    std::size_t m_dockIcons { 0 };
};
