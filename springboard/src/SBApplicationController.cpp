/*
 * The shared register of installed applications. An array keeps them in order of installation, and
 * a map gives each identifier's position in that array, so lookup needs no search. The two must
 * change together, as every position in the map has to match the array.
 */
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
    // The count before adding is the position the new application will get. If the identifier is
    // known, try_emplace leaves its old position untouched.
    auto [entry, added] = m_indexByIdentifier.try_emplace(application->bundleIdentifier()->utf8(), m_applications->count());
    if (added) {
        m_applications->addObject(application);
        return;
    }
    // Reinstalling puts the new object in the old one's place. Removing and inserting at the same
    // position leaves the other applications where the map says they are.
    m_applications->removeObjectAtIndex(entry->second);
    m_applications->insertObject(application, entry->second);
}

void SBApplicationController::removeAllApplications()
{
    m_applications->removeAllObjects();
    m_indexByIdentifier.clear();
}

SBApplication* SBApplicationController::applicationWithBundleIdentifier(NSString* bundleIdentifier) const
{
    if (!bundleIdentifier)
        return nullptr;
    auto entry = m_indexByIdentifier.find(bundleIdentifier->utf8());
    return entry == m_indexByIdentifier.end() ? nullptr : static_cast<SBApplication*>(m_applications->objectAtIndex(entry->second));
}
