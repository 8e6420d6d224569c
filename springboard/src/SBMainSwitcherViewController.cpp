/*
 * Connects the main switcher to the runtime by registering its methods under selector names, so
 * that message sends and extensions reach them. Its own view is a clear, screen-sized container,
 * and the layouts it reports or deletes belong to the shared workspace, not to the controller.
 */
#include <springboard/SBMainSwitcherViewController.h>
#include <springboard/SBWorkspace.h>
#include <springboard/SpringBoardEvents.h>
#include <uikit/UIScreen.h>

Class SBMainSwitcherViewController::staticClass()
{
    static Class cls = rt::ClassBuilder<SBMainSwitcherViewController>("SBMainSwitcherViewController", UIViewController::staticClass())
                           .method<&SBMainSwitcherViewController::loadView>("loadView")
                           .method<&SBMainSwitcherViewController::viewDidLoad>("viewDidLoad")
                           .method<&SBMainSwitcherViewController::viewDidAppear>("viewDidAppear:")
                           .method<&SBMainSwitcherViewController::recentAppLayouts>("recentAppLayouts")
                           .method<&SBMainSwitcherViewController::_deleteAppLayoutsMatchingBundleIdentifier>(
                               "_deleteAppLayoutsMatchingBundleIdentifier:")
                           .method<&SBMainSwitcherViewController::sbActiveInterfaceOrientation>("sbActiveInterfaceOrientation")
                           .build();
    return cls;
}

void SBMainSwitcherViewController::loadView()
{
    Ref<UIView> root = make<UIView>();
    root->initWithFrame(UIScreen::mainScreen()->bounds());
    // The view must be set here, since viewDidLoad uses it straight afterwards.
    setView(root);
}

void SBMainSwitcherViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // The view lies over the main display in the window, so an opaque background would cover it.
    view()->setBackgroundColor(UIColor::clearColor());
}

void SBMainSwitcherViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    m_appeared = true;
}

Ref<NSArray> SBMainSwitcherViewController::recentAppLayouts() const { return SBWorkspace::shared()->switcher()->recentAppLayouts(); }

void SBMainSwitcherViewController::_deleteAppLayoutsMatchingBundleIdentifier(Object* bundleIdentifier)
{
    // An argument of another type becomes null and is still passed to both calls; the report goes
    // out before the deletion.
    auto* identifier = objectCast<NSString>(bundleIdentifier);
    springboard::reportDeleteLayouts(identifier);
    SBWorkspace::shared()->deleteLayoutsOfApplication(identifier);
}
