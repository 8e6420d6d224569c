#include <springboard/SBWorkspace.h>
#include <springboard/SpringBoard.h>
#include <springboard/SpringBoardEvents.h>

Class SpringBoard::staticClass()
{
    static Class cls = rt::ClassBuilder<SpringBoard>("SpringBoard", UIApplication::staticClass())
                           .method<&SpringBoard::_accessibilityFrontMostApplication>("_accessibilityFrontMostApplication")
                           .method<&SpringBoard::launchApplicationWithIdentifier>("launchApplicationWithIdentifier:suspended:")
                           .build();
    return cls;
}

SpringBoard* SpringBoard::current() { return objectCast<SpringBoard>(UIApplication::sharedApplication()); }

Object* SpringBoard::_accessibilityFrontMostApplication() const { return SBWorkspace::shared()->frontMostApplication(); }

bool SpringBoard::launchApplicationWithIdentifier(NSString* identifier, bool suspended)
{
    springboard::reportLaunch(identifier);
    return SBWorkspace::shared()->launchApplication(identifier, suspended);
}
