/*
 * Joins the application object to the workspace: it answers which application is in front, passes
 * launches on, and turns taps on the home screen into launches. A tap goes to the deck first, then
 * to the icons if nothing covers them.
 */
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
    // Reported before the workspace looks the identifier up, so a launch that fails is reported as
    // well.
    springboard::reportLaunch(identifier);
    return SBWorkspace::shared()->launchApplication(identifier, suspended);
}

void SpringBoard::tapAt(CGPoint point)
{
    SBDeckSwitcherViewController* deck = deckSwitcherViewController();
    if (deck && deck->tapAt(point))
        return;
    // An application in front, one being carried by the deck, or search covers the icons.
    if (!m_display || m_display->shownScreen() || m_display->lentScreen() || m_display->isSearchVisible())
        return;
    std::string identifier = m_display->homeScreen()->bundleIdentifierAt(point);
    if (identifier.empty())
        return;
    // Sent through the selector rather than called directly, so that a replacement hooked onto
    // this method also runs for taps.
    msgSend<bool>(
        this, NIM_SEL("launchApplicationWithIdentifier:suspended:"), NSString::stringWithUTF8String(identifier.c_str()).get(), false);
}
