#pragma once

// SBHomeScreenView is the home screen: a wallpaper, the status bar, a grid of the installed
// applications' icons with their names, page dots and the dock. It fills the screen and is
// built once, for the screen's size and the applications installed at the time.

#include <foundation/NSArray.h>
#include <springboard/SBApplication.h>
#include <uikit/UIView.h>

#include <string>
#include <vector>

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
    // The bundle identifier of the application whose icon (or name under it) is at the point,
    // or an empty string.
    std::string bundleIdentifierAt(CGPoint) const;

    // The status bar is the screen's while the home screen is what shows; while the switcher
    // carries an application's card, whose screen draws a status bar of its own, the home
    // screen's stays hidden so that the screen shows one.
    void setStatusBarHidden(bool);
    bool isStatusBarHidden() const;

private:
    void build(NSArray* applications, double safeAreaTop);
    void place(SBApplication*, CGRect);

    std::size_t m_gridIcons { 0 };
    std::size_t m_dockIcons { 0 };
    struct IconPlace {
        CGRect frame;
        std::string bundleIdentifier;
    };
    std::vector<IconPlace> m_places;
    Ref<CALayer> m_statusBar;
};
