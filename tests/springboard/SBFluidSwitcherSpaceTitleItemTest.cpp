/*
 * Checks that a title item finds its subtitle by taking its display item's bundle identifier,
 * looking that up among the installed applications and answering the display name. A break
 * anywhere along that path must give a null subtitle. The lookup goes through the shared
 * controller, so the test empties it before and after.
 */
#include <springboard/SpringBoardClasses.h>

#include <gtest/gtest.h>

namespace {

TEST(SBFluidSwitcherSpaceTitleItem, SpringBoardsOwnSubtitleIsTheApplicationsDisplayName)
{
    SBApplicationController* apps = SBApplicationController::sharedInstance();
    apps->removeAllApplications();
    apps->installApplication(make<SBApplication>(NS("com.example.mail"), NS("Mail"), nullptr).get());

    struct Case {
        const char* what;
        Ref<SBDisplayItem> item;
        const char* expected; // null: no subtitle
    };
    // The three null cases break the path at different steps: the lookup, the identifier and the
    // display item itself.
    Case cases[] = {
        { "an installed application", make<SBDisplayItem>(NS("com.example.mail")), "Mail" },
        { "an application that is not installed", make<SBDisplayItem>(NS("com.example.gone")), nullptr },
        { "a display item without a bundle identifier", make<SBDisplayItem>(nullptr), nullptr },
        { "no display item", nullptr, nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<SBFluidSwitcherSpaceTitleItem> title = make<SBFluidSwitcherSpaceTitleItem>(c.item.get());
        EXPECT_EQ(msgSend<Ref<Object>>(title, NIM_SEL("displayItem")).get(), c.item.get());
        Ref<NSString> subtitle = msgSend<Ref<NSString>>(title, NIM_SEL("subtitleText"));
        if (c.expected) {
            // Stops the test on a null subtitle, which the next line would dereference.
            ASSERT_TRUE(subtitle);
            EXPECT_EQ(subtitle->utf8(), c.expected);
        } else {
            EXPECT_FALSE(subtitle);
        }
    }
    apps->removeAllApplications();
}

}
