/*
 * Gives a controller its view on first use and keeps the tree of parent and child controllers.
 * Asking for the view while there is none sends loadView, whose default ends in setView(), and
 * then viewDidLoad. setView() also keeps a link from the view back to its controller, which the
 * destructor and a later setView() undo. A parent's m_children and a child's m_parent describe the
 * same relation, so adding and removing change both.
 */
#include <foundation/NSArray.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIScreen.h>
#include <uikit/UIView.h>
#include <uikit/UIViewController.h>

#include <algorithm>

Class UIViewController::staticClass()
{
    static Class cls = rt::ClassBuilder<UIViewController>("UIViewController", UIResponder::staticClass())
                           .method<&UIViewController::init>("init")
                           .method<&UIViewController::view>("view")
                           .method<&UIViewController::viewIfLoaded>("viewIfLoaded")
                           .method<&UIViewController::isViewLoaded>("isViewLoaded")
                           .method<&UIViewController::setView>("setView:")
                           .method<&UIViewController::loadView>("loadView")
                           .method<&UIViewController::viewDidLoad>("viewDidLoad")
                           .method<&UIViewController::viewWillAppear>("viewWillAppear:")
                           .method<&UIViewController::viewDidAppear>("viewDidAppear:")
                           .method<&UIViewController::viewWillDisappear>("viewWillDisappear:")
                           .method<&UIViewController::viewDidDisappear>("viewDidDisappear:")
                           .method<&UIViewController::nextResponder>("nextResponder")
                           .method<&UIViewController::parentViewController>("parentViewController")
                           .method<&UIViewController::childViewControllers>("childViewControllers")
                           .method<&UIViewController::addChildViewController>("addChildViewController:")
                           .method<&UIViewController::removeFromParentViewController>("removeFromParentViewController")
                           .method<&UIViewController::willMoveToParentViewController>("willMoveToParentViewController:")
                           .method<&UIViewController::didMoveToParentViewController>("didMoveToParentViewController:")
                           .build();
    return cls;
}

UIViewController::~UIViewController()
{
    if (m_view && m_view->m_viewController.get() == this)
        m_view->m_viewController = nullptr;
}

UIView* UIViewController::view()
{
    if (!m_view) {
        // Sent as a message, not called directly, so that a subclass's loadView runs. The fallback
        // below names the base method outright for the opposite reason.
        msgSend<void>(this, NIM_SEL("loadView"));
        // A loadView that made nothing leaves a plain view, so the controller always has one.
        if (!m_view)
            UIViewController::loadView();
        // m_view is set by now, so a viewDidLoad that asks for view() gets it back at once and
        // does not start loading again.
        msgSend<void>(this, NIM_SEL("viewDidLoad"));
    }
    return m_view.get();
}

void UIViewController::setView(Ref<UIView> view)
{
    if (view == m_view)
        return;
    // The old view may have been given to another controller since, so its back link is cleared
    // only while it still points here.
    if (m_view && m_view->m_viewController.get() == this)
        m_view->m_viewController = nullptr;
    m_view = view;
    if (view)
        view->m_viewController = this;
}

void UIViewController::loadView()
{
    Ref<UIView> view = make<UIView>();
    view->initWithFrame(UIScreen::mainScreen()->bounds());
    setView(std::move(view));
}

// Does not load the view: a controller without one, or whose view has no superview, ends the chain
// here.
UIResponder* UIViewController::nextResponder() const { return m_view ? m_view->superview() : nullptr; }

Ref<NSArray> UIViewController::childViewControllers() const
{
    std::vector<Ref<Object>> children(m_children.begin(), m_children.end());
    return make<NSArray>(std::move(children));
}

void UIViewController::addChildViewController(Ref<UIViewController> child)
{
    if (!child || child == this || child->m_parent.get() == this)
        return;
    // Leaves the old parent first, so a child sits in one m_children list at a time. A child that
    // moves therefore gets didMoveToParentViewController: with null before
    // willMoveToParentViewController: with the new parent.
    child->removeFromParentViewController();
    msgSend<void>(child, NIM_SEL("willMoveToParentViewController:"), this);
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

void UIViewController::removeFromParentViewController()
{
    UIViewController* parent = m_parent.get();
    if (!parent)
        return;
    // The parent's list may hold the last reference to this controller; without this one, the
    // erase could destroy it before the lines below use it.
    Ref<UIViewController> keep = this;
    std::erase(parent->m_children, keep);
    m_parent = nullptr;
    msgSend<void>(this, NIM_SEL("didMoveToParentViewController:"), static_cast<UIViewController*>(nullptr));
}
