#include <springboard/SBApplicationController.h>

Class SBApplicationController::staticClass()
{
    static Class cls = rt::ClassBuilder<SBApplicationController>("SBApplicationController", NSObject::staticClass())
                           .classMethod<&SBApplicationController::sharedInstance>("sharedInstance")
                           .method<&SBApplicationController::applicationWithBundleIdentifier>("applicationWithBundleIdentifier:")
                           .method<&SBApplicationController::allApplications>("allApplications")
                           .build();
    return cls;
}

SBApplicationController::SBApplicationController()
    : m_applications(NSMutableArray::array())
{
}

SBApplicationController* SBApplicationController::sharedInstance()
{
    // Never released: SpringBoard's controllers live as long as the process.
    static SBApplicationController* shared = make<SBApplicationController>().leakRef();
    return shared;
}

void SBApplicationController::installApplication(SBApplication* application)
{
    if (!application || !application->bundleIdentifier())
        return;
    for (NSUInteger i = 0; i < m_applications->count(); ++i) {
        auto* installed = static_cast<SBApplication*>(m_applications->objectAtIndex(i));
        if (installed->bundleIdentifier()->isEqualToString(application->bundleIdentifier())) {
            m_applications->removeObjectAtIndex(i);
            m_applications->insertObject(application, i);
            return;
        }
    }
    m_applications->addObject(application);
}

void SBApplicationController::removeAllApplications() { m_applications->removeAllObjects(); }

SBApplication* SBApplicationController::applicationWithBundleIdentifier(NSString* bundleIdentifier) const
{
    if (!bundleIdentifier)
        return nullptr;
    for (auto& object : *m_applications) {
        auto* application = static_cast<SBApplication*>(object.get());
        if (application->bundleIdentifier()->isEqualToString(bundleIdentifier))
            return application;
    }
    return nullptr;
}
