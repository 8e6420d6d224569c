/*
 * Exercises the workspace that ties together the installed applications, the one in front and the
 * switcher's recent layouts. Launching changes both front and switcher, while setting the front
 * directly or going home leaves the switcher as it was. The workspace is one shared object, so the
 * fixture resets it before and after each test and installs the same three applications. The tests
 * read the state as two short values: front(), an identifier or "home", and heads(), the first
 * identifier of each recent layout.
 */
#include <springboard/SBWorkspace.h>

#include <gtest/gtest.h>

namespace {

class SBWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_workspace = SBWorkspace::shared();
        m_workspace->reset();
        for (const char* id : { "com.example.mail", "com.example.notes", "com.example.maps" })
            m_workspace->applications()->installApplication(
                make<SBApplication>(NSString::stringWithUTF8String(id).get(), NS("App"), nullptr).get());
        // Goes on after the installs, so m_changes counts from the test's own first step.
        m_workspace->addChangeHandler([this] { ++m_changes; });
    }
    void TearDown() override { m_workspace->reset(); }

    std::string front() const
    {
        SBApplication* app = m_workspace->frontMostApplication();
        return app ? app->bundleIdentifier()->utf8() : "home";
    }
    std::vector<std::string> heads() const
    {
        std::vector<std::string> out;
        // The switcher answers null when it has no layouts to give, which heads() turns into an
        // empty list.
        if (Ref<NSArray> layouts = m_workspace->switcher()->recentAppLayouts()) {
            for (auto& layout : *layouts) {
                NSString* first = static_cast<SBAppLayout*>(layout.get())->firstBundleIdentifier();
                out.push_back(first ? first->utf8() : "(none)");
            }
        }
        return out;
    }

    SBWorkspace* m_workspace { nullptr };
    int m_changes { 0 };
};

TEST_F(SBWorkspaceTest, AnInstalledApplicationComesToTheFrontWithItsLayoutAtTheHead)
{
    EXPECT_TRUE(m_workspace->launchApplication(NS("com.example.notes")));
    EXPECT_EQ(front(), "com.example.notes");
    EXPECT_TRUE(m_workspace->launchApplication(NS("com.example.mail")));
    EXPECT_EQ(front(), "com.example.mail");
    // The latest launch comes first: Notes then Mail gives Mail, Notes.
    EXPECT_EQ(heads(), (std::vector<std::string> { "com.example.mail", "com.example.notes" }));
    EXPECT_TRUE(m_workspace->launchApplication(NS("com.example.notes")));
    EXPECT_EQ(heads(), (std::vector<std::string> { "com.example.notes", "com.example.mail" })) << "an existing layout moves; none is added";
    // Three launches give three changes, the one that merely moved a layout included.
    EXPECT_EQ(m_changes, 3);
}

TEST_F(SBWorkspaceTest, AnUnknownOrNullIdentifierLaunchesNothing)
{
    m_workspace->launchApplication(NS("com.example.mail"));
    // Forgets the change from the launch above, so that the 0 expected at the end speaks for the
    // two refused launches alone.
    m_changes = 0;
    EXPECT_FALSE(m_workspace->launchApplication(NS("com.example.unknown")));
    EXPECT_FALSE(m_workspace->launchApplication(nullptr));
    EXPECT_EQ(front(), "com.example.mail");
    EXPECT_EQ(heads(), (std::vector<std::string> { "com.example.mail" }));
    EXPECT_EQ(m_changes, 0);
}

TEST_F(SBWorkspaceTest, DeletingTheFrontApplicationsLayoutsClosesItAndShowsTheHomeScreen)
{
    m_workspace->launchApplication(NS("com.example.maps"));
    m_workspace->launchApplication(NS("com.example.mail"));
    // The result is the number of layouts removed.
    EXPECT_EQ(m_workspace->deleteLayoutsOfApplication(NS("com.example.maps")), 1u);
    EXPECT_EQ(front(), "com.example.mail") << "another application's deletion leaves the front alone";
    EXPECT_EQ(m_workspace->deleteLayoutsOfApplication(NS("com.example.mail")), 1u);
    EXPECT_EQ(front(), "home");
    // Maps went with the first deletion and Mail with the second, so nothing is left.
    EXPECT_TRUE(heads().empty());
}

TEST_F(SBWorkspaceTest, StartStateSetsTheFrontWithoutTouchingTheSwitcher)
{
    m_workspace->setFrontMostApplication(NS("com.example.notes"));
    EXPECT_EQ(front(), "com.example.notes");
    EXPECT_FALSE(m_workspace->switcher()->recentAppLayouts());
    // An identifier that is not installed clears the front instead of keeping Notes there.
    m_workspace->setFrontMostApplication(NS("com.example.unknown"));
    EXPECT_EQ(front(), "home");
    m_workspace->launchApplication(NS("com.example.mail"));
    m_workspace->goHome();
    EXPECT_EQ(front(), "home");
    EXPECT_EQ(heads(), (std::vector<std::string> { "com.example.mail" })) << "going home keeps the switcher";
}

}
