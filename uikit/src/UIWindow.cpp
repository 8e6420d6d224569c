/*
 * Keeps the list of windows and the key window, and puts a root controller's view into its window.
 * Each window enters a shared registry when constructed; the registry holds weak references, so it
 * keeps no window alive and readers skip those that are gone. A window starts hidden, and
 * makeKeyAndVisible() makes it key and shows it.
 */
#include <quartz/Render/Compositor.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIApplication.h>
#include <uikit/UIScreen.h>
#include <uikit/UIViewController.h>
#include <uikit/UIWindow.h>

#include <algorithm>

namespace {

struct WindowRegistry {
    std::vector<WeakRef<UIWindow>> windows;
    WeakRef<UIWindow> key;
};

WindowRegistry& registry()
{
    // Allocated once and not freed, so it can still be used by code that runs while the program's
    // statics are being destroyed.
    static auto* windows = new WindowRegistry();
    return *windows;
}

}

Class UIWindow::staticClass()
{
    static Class cls = rt::ClassBuilder<UIWindow>("UIWindow", UIView::staticClass())
                           .method<&UIWindow::init>("init")
                           .method<&UIWindow::rootViewController>("rootViewController")
                           .method<&UIWindow::setRootViewController>("setRootViewController:")
                           .method<&UIWindow::makeKeyAndVisible>("makeKeyAndVisible")
                           .method<&UIWindow::makeKeyWindow>("makeKeyWindow")
                           .method<&UIWindow::isKeyWindow>("isKeyWindow")
                           .method<&UIWindow::nextResponder>("nextResponder")
                           .build();
    return cls;
}

UIWindow::UIWindow()
{
    // Hidden until shown, as on the platform.
    setHidden(true);
    auto& windows = registry().windows;
    // The destructor does not touch the registry; entries of destroyed windows are dropped here,
    // when the next window is made.
    std::erase_if(windows, [](const WeakRef<UIWindow>& window) { return !window.get(); });
    windows.push_back(this);
}

UIWindow::~UIWindow() = default;

namespace {
// Masks, shadows and scaled copies of a screenful of controls, several times over; a picture
// of a whole screen (12 MiB at scale 3) does not stay.
constexpr std::size_t snapshotBudget = 8u << 20;
}

quartz::Compositor& UIWindow::snapshotCompositor()
{
    // Made on first use, so a window that is not drawn into a snapshot costs no compositor. Later
    // calls share it and what it has cached.
    if (!m_snapshotCompositor)
        m_snapshotCompositor = std::make_unique<quartz::Compositor>(snapshotBudget);
    return *m_snapshotCompositor;
}

Ref<UIWindow> UIWindow::init()
{
    UIView::initWithFrame(UIScreen::mainScreen()->bounds());
    return this;
}

UIViewController* UIWindow::rootViewController() const { return m_rootViewController.get(); }

void UIWindow::setRootViewController(Ref<UIViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    if (m_rootViewController) {
        // viewIfLoaded() avoids loading a view just to remove it. The superview check leaves the
        // view alone if it has since been moved elsewhere.
        if (UIView* old = m_rootViewController->viewIfLoaded(); old && old->superview() == this)
            old->removeFromSuperview();
    }
    m_rootViewController = controller;
    if (!controller)
        return;
    // Loads the view if need be, so the controller's loadView and viewDidLoad can run inside this
    // call, before the view is in the window.
    UIView* view = controller->view();
    if (!view)
        return;
    view->setFrame(bounds());
    addSubview(view);
}

void UIWindow::makeKeyAndVisible()
{
    makeKeyWindow();
    setHidden(false);
}

// Replaces the key window before it, which gets no message from here. The reference is weak, so
// keyWindow() returns null once this window is destroyed.
void UIWindow::makeKeyWindow() { registry().key = this; }

bool UIWindow::isKeyWindow() const { return registry().key.get() == this; }

UIResponder* UIWindow::nextResponder() const { return UIApplication::sharedApplication(); }

std::vector<UIWindow*> UIWindow::allWindows()
{
    std::vector<UIWindow*> list;
    for (const WeakRef<UIWindow>& window : registry().windows) {
        if (UIWindow* live = window.get())
            list.push_back(live);
    }
    return list;
}

UIWindow* UIWindow::keyWindow() { return registry().key.get(); }
