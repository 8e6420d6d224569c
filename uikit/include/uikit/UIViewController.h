#pragma once

// UIViewController manages one view, its root view, made the first time it is asked for:
// loadView makes it (a plain view of the screen's bounds unless a subclass makes another), and
// then viewDidLoad is sent, both through the run time so that overrides and hooks apply.
//
//     Ref<UIViewController> controller = make<UIViewController>()->init();
//     UIView* view = controller->view(); // loadView, then viewDidLoad
//
// Appearance calls (viewWillAppear:, viewDidAppear: and the disappearing pair) are sent by the
// host program through the run time when it shows or hides the controller's view; the base
// does nothing with them. The root view's next responder is its controller; the controller's is
// its view's superview. Children added with addChildViewController: know their parent.

#include <uikit/UIResponder.h>

#include <vector>

class NSArray;
class UIView;

class UIViewController : public UIResponder {
public:
    static Class staticClass();

    UIViewController() = default;
    ~UIViewController() override;

    Ref<UIViewController> init() { return this; }

    // The root view, loaded on first use.
    UIView* view();
    // The root view if it has been loaded, else null (nothing is loaded).
    UIView* viewIfLoaded() const { return m_view.get(); }
    bool isViewLoaded() const { return m_view.get() != nullptr; }
    // Makes this controller's root view (the old one, if any, is let go).
    void setView(Ref<UIView>);

    void loadView();
    void viewDidLoad() { }
    void viewWillAppear(bool) { }
    void viewDidAppear(bool) { }
    void viewWillDisappear(bool) { }
    void viewDidDisappear(bool) { }

    UIResponder* nextResponder() const;

    UIViewController* parentViewController() const { return m_parent.get(); }
    Ref<NSArray> childViewControllers() const;
    // Adds a child; the child's view is the caller's to place.
    void addChildViewController(Ref<UIViewController>);
    void removeFromParentViewController();
    void willMoveToParentViewController(UIViewController*) { }
    void didMoveToParentViewController(UIViewController*) { }

private:
    Ref<UIView> m_view;
    WeakRef<UIViewController> m_parent;
    std::vector<Ref<UIViewController>> m_children;
};
