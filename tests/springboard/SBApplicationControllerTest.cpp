/*
 * Drives an SBApplicationController through installs, lookups and a full removal, and reads the
 * outcome back in two ways: display names in list order, and lookups by bundle identifier. Both
 * are checked after the same installs, because list and lookup must agree on which application an
 * identifier stands for. Both tests make a controller of their own, so neither depends on what the
 * other installed.
 */
#include <springboard/SpringBoardClasses.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Ref<SBApplication> application(const char* bundleIdentifier, const char* name)
{
    // The two strings are temporaries that live until the end of this statement, so their raw
    // pointers stay valid while the application is made.
    return make<SBApplication>(NSString::stringWithUTF8String(bundleIdentifier).get(), NSString::stringWithUTF8String(name).get(), nullptr);
}

std::vector<std::string> names(SBApplicationController* controller)
{
    std::vector<std::string> result;
    // The cast below is unchecked: it relies on the list holding nothing but SBApplication
    // objects.
    for (auto& object : *controller->allApplications())
        result.push_back(static_cast<SBApplication*>(object.get())->displayName()->utf8());
    return result;
}

TEST(SBApplicationController, InstallsInOrderAndReplacesAnApplicationInItsPlace)
{
    Ref<SBApplicationController> controller = make<SBApplicationController>();
    controller->installApplication(application("com.example.mail", "Mail").get());
    controller->installApplication(application("com.example.notes", "Notes").get());
    controller->installApplication(application("com.example.maps", "Maps").get());
    // The identifier is already installed, so this takes over the second place: the list stays at
    // three names, with "Notes 2" between Mail and Maps.
    controller->installApplication(application("com.example.notes", "Notes 2").get());
    // Neither a null application nor one with a null identifier may enter the list, so "Nobody" is
    // absent from the names expected below.
    controller->installApplication(nullptr);
    controller->installApplication(make<SBApplication>(nullptr, NS("Nobody"), nullptr).get());
    EXPECT_EQ(names(controller.get()), (std::vector<std::string> { "Mail", "Notes 2", "Maps" }));

    struct Case {
        const char* bundleIdentifier;
        const char* name; // null: not found
    };
    // "com.example.mai" is one letter short of an installed identifier, so a lookup that matched
    // prefixes would fail here.
    const Case cases[] = {
        { "com.example.mail", "Mail" },
        { "com.example.notes", "Notes 2" },
        { "com.example.maps", "Maps" },
        { "com.example.gone", nullptr },
        { "com.example.mai", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundleIdentifier);
        SBApplication* found = controller->applicationWithBundleIdentifier(NSString::stringWithUTF8String(c.bundleIdentifier).get());
        // Has to stop the test on a mismatch: past this point a found application implies that
        // c.name is not null and can be compared.
        ASSERT_EQ(found != nullptr, c.name != nullptr);
        if (found) {
            EXPECT_EQ(found->displayName()->utf8(), c.name);
        }
    }
    EXPECT_FALSE(controller->applicationWithBundleIdentifier(nullptr));
}

TEST(SBApplicationController, RemovingAllForgetsEveryIdentifier)
{
    Ref<SBApplicationController> controller = make<SBApplicationController>();
    controller->installApplication(application("com.example.mail", "Mail").get());
    controller->installApplication(application("com.example.notes", "Notes").get());
    controller->removeAllApplications();
    EXPECT_FALSE(controller->applicationWithBundleIdentifier(NS("com.example.mail")));

    // After a removal the list starts afresh: what was second is now first.
    controller->installApplication(application("com.example.notes", "Notes").get());
    controller->installApplication(application("com.example.mail", "Mail").get());
    // Notes now stands at 0, so its replacement must land there. A position kept from before the
    // removal would be 1, and would overwrite Mail.
    controller->installApplication(application("com.example.notes", "Notes again").get());
    EXPECT_EQ(names(controller.get()), (std::vector<std::string> { "Notes again", "Mail" }));
    EXPECT_EQ(controller->applicationWithBundleIdentifier(NS("com.example.mail"))->displayName()->utf8(), "Mail");
}

}
