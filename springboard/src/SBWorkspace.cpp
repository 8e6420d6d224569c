/*
 * Holds which application is in front and the switcher's model, and tells registered handlers
 * after a change. Launching, setting the front application, going home and deleting layouts all
 * end in changed(). Handlers get no arguments and read the new state back from here, so the state
 * must be complete before changed() is called.
 */
#include <springboard/SBWorkspace.h>

Class SBWorkspace::staticClass()
{
    static Class cls = rt::ClassBuilder<SBWorkspace>("SBWorkspace", NSObject::staticClass()).build();
    return cls;
}

SBWorkspace::SBWorkspace()
    : m_applications(SBApplicationController::sharedInstance())
    , m_switcher(make<SBAppSwitcherModel>())
{
}

SBWorkspace* SBWorkspace::shared()
{
    // Never released: SpringBoard's state lives as long as the process.
    static SBWorkspace* workspace = make<SBWorkspace>().leakRef();
    return workspace;
}

bool SBWorkspace::launchApplication(NSString* bundleIdentifier, bool behindFront)
{
    SBApplication* application = m_applications->applicationWithBundleIdentifier(bundleIdentifier);
    if (!application)
        return false;
    // An application launched behind the front still moves to the front of the switcher's order;
    // only m_frontMost stays as it was.
    if (!behindFront)
        m_frontMost = application;
    m_switcher->bringApplicationToFront(application->bundleIdentifier());
    changed();
    return true;
}

void SBWorkspace::setFrontMostApplication(NSString* bundleIdentifier)
{
    m_frontMost = m_applications->applicationWithBundleIdentifier(bundleIdentifier);
    changed();
}

void SBWorkspace::goHome()
{
    m_frontMost = nullptr;
    changed();
}

NSUInteger SBWorkspace::deleteLayoutsOfApplication(NSString* bundleIdentifier)
{
    NSUInteger removed = m_switcher->removeLayoutsShowing(bundleIdentifier);
    // Deleting the front application's layouts also leaves no application in front, so the display
    // falls back to the home screen.
    if (m_frontMost && bundleIdentifier && m_frontMost->bundleIdentifier()->isEqualToString(bundleIdentifier))
        m_frontMost = nullptr;
    changed();
    return removed;
}

void SBWorkspace::addChangeHandler(ChangeHandler handler)
{
    if (handler)
        m_changeHandlers.push_back(std::move(handler));
}

void SBWorkspace::reset()
{
    // Handlers are dropped too and none is called, so they have to be added after a reset, as
    // launch() does.
    m_applications->removeAllApplications();
    m_switcher->clear();
    m_frontMost = nullptr;
    m_changeHandlers.clear();
}

void SBWorkspace::changed()
{
    // A handler may add another; walk a copy.
    auto handlers = m_changeHandlers;
    for (auto& handler : handlers)
        handler();
}
