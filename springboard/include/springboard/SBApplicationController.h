#pragma once

// SBApplicationController knows the installed applications, in the order they were
// installed (which is the order of the home screen's icons).
//
//     SBApplication* mail = SBApplicationController::sharedInstance()->applicationWithBundleIdentifier(NS("com.example.mail"));

#include <foundation/NSArray.h>
#include <foundation/NSMutableArray.h>
#include <springboard/SBApplication.h>

#include <string>
#include <unordered_map>

class SBApplicationController : public NSObject {
public:
    static Class staticClass();

    SBApplicationController();

    static SBApplicationController* sharedInstance();

    // Installs the application; one already installed under that bundle identifier is
    // replaced in its place.
    void installApplication(SBApplication*);
    void removeAllApplications();

    // Null for an unknown or null bundle identifier.
    SBApplication* applicationWithBundleIdentifier(NSString*) const;
    NSArray* allApplications() const { return m_applications.get(); }

private:
    Ref<NSMutableArray> m_applications;
    // Where each bundle identifier stands in m_applications, so that installs and lookups do
    // not scan the whole list.
    std::unordered_map<std::string, NSUInteger> m_indexByIdentifier;
};
