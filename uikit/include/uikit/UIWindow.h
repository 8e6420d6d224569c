#pragma once

// UIWindow is the root of a tree of views on the screen. Views find their window by walking up
// to the root; a window's coordinate space is what point conversion from a null view means.
//
//     Ref<UIViewController> controller = make<UIViewController>()->init();
//     Ref<UIWindow> window = make<UIWindow>()->init(); // the main screen's bounds
//     window->setRootViewController(controller);      // its view fills the window
//     window->makeKeyAndVisible();
//
// As on the platform a window starts hidden and shows once made key and visible. Its next
// responder is the application.

#include <uikit/UIView.h>

#include <memory>
#include <vector>

namespace quartz {
class Compositor;
}

class UIWindow : public UIView {
public:
    static Class staticClass();

    UIWindow();
    ~UIWindow() override;

    // A window of the main screen's bounds.
    Ref<UIWindow> init();

    UIViewController* rootViewController() const;
    // The controller's view becomes the window's subview, filling it; the previous root
    // controller's view leaves.
    void setRootViewController(Ref<UIViewController>);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    UIResponder* nextResponder() const;

    // Every window that exists, in the order they were made, and the key one.
    static std::vector<UIWindow*> allWindows();
    static UIWindow* keyWindow();

    // What draws pictures of the window's views (snapshots): a compositor of the window's own,
    // apart from any that draws the window's frames, so that one snapshot after another finds
    // the masks and scaled copies the last one made. Its budget holds masks and copies, not
    // pictures of whole screens.
    quartz::Compositor& snapshotCompositor();

    // What draws the window's frames for the display and keeps the last one, borrowed from
    // whoever shows the window (null while nothing does): a snapshot of a view that the last
    // frame shows as it is now is copied from that frame. Whoever sets it owns the compositor
    // and the frame, and sets null before they go.
    quartz::Compositor* frameCompositor() const { return m_frameCompositor; }
    void setFrameCompositor(quartz::Compositor* compositor) { m_frameCompositor = compositor; }

private:
    Ref<UIViewController> m_rootViewController;
    std::unique_ptr<quartz::Compositor> m_snapshotCompositor;
    quartz::Compositor* m_frameCompositor { nullptr };
};
