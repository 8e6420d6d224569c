/*
 * Runs the defaults command in-process against a temporary root and checks its exit status, its
 * output and the property list it leaves on disk. The fixture makes a folder that the command
 * accepts as a root, and run() collects both streams as strings. The expected statuses are 0 for
 * success, 1 when the suite, key or root cannot be used, and 2 for bad arguments. Beyond the
 * messages, the tests check that a refused command leaves files and folders as they were.
 */
#include "DefaultsCommand.h"

#include <support/TemporaryFolder.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so no suite written by one test is seen by
// another.
class DefaultsCommandTest : public ::testing::Test {
protected:
    // A root is a phone: it holds the folder of extensions, or the command refuses it.
    void SetUp() override { fs::create_directories(fs::path(m_root) / "Library" / "MobileSubstrate" / "DynamicLibraries"); }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    Result run(std::vector<std::string> args)
    {
        std::ostringstream out, err;
        int status = sbsim::runDefaultsCommand(args, { m_root, m_root }, out, err);
        return { status, out.str(), err.str() };
    }
    // Where the tests expect the suite's file. The messages under test quote this path, so the
    // expected text is built from it too.
    fs::path suitePath(const std::string& suite) const { return fs::path(m_root) / "Library" / "Preferences" / (suite + ".plist"); }

    // Must stay declared before m_root, which is initialised from it; members are built in the
    // order of their declaration.
    support::TemporaryFolder m_folder { "nimbrel-defaults" };
    std::string m_root { m_folder.path().string() };
};

TEST_F(DefaultsCommandTest, WritesReadsAndDeletesWithTheDefaultsCommandsSyntax)
{
    const std::string suite = "dr.tavisk.nimbrelprefs";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // One session in order: each command works on what the earlier ones left in the same root. The
    // first two need the suite not to exist yet, and the last read finds it gone again. The full
    // listing comes out with RemoteLogHost first although it was written last, and the boolean
    // written as true reads back as 1.
    std::vector<Case> cases = {
        { { "read", suite }, 1, "",
            "sbsim defaults: the suite dr.tavisk.nimbrelprefs does not exist (no " + suitePath(suite).string() + ")\n" },
        { { "delete", suite, "isEnabled" }, 1, "",
            "sbsim defaults: the suite dr.tavisk.nimbrelprefs does not exist (no " + suitePath(suite).string()
                + "); nothing was changed\n" },
        { { "write", suite, "isEnabled", "-bool", "NO" }, 0, "", "" },
        { { "read", suite, "isEnabled" }, 0, "0\n", "" },
        { { "write", suite, "isEnabled", "-bool", "true" }, 0, "", "" },
        { { "read", suite, "isEnabled" }, 0, "1\n", "" },
        { { "write", suite, "count", "-int", "12" }, 0, "", "" },
        { { "write", suite, "RemoteLogHost", "-string", "127.0.0.1" }, 0, "", "" },
        { { "read", suite }, 0, "{\n    RemoteLogHost = \"127.0.0.1\";\n    count = 12;\n    isEnabled = 1;\n}\n", "" },
        { { "read", suite, "missing" }, 1, "", "sbsim defaults: the suite dr.tavisk.nimbrelprefs has no key missing\n" },
        { { "delete", suite, "count" }, 0, "", "" },
        { { "read", suite, "count" }, 1, "", "sbsim defaults: the suite dr.tavisk.nimbrelprefs has no key count\n" },
        { { "delete", suite }, 0, "", "" },
        { { "read", suite }, 1, "",
            "sbsim defaults: the suite dr.tavisk.nimbrelprefs does not exist (no " + suitePath(suite).string() + ")\n" },
    };
    for (auto& c : cases) {
        std::string command;
        // The joined arguments only label a failure; the command itself gets them as separate
        // strings.
        for (auto& a : c.args)
            command += a + " ";
        SCOPED_TRACE(command);
        Result r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(DefaultsCommandTest, BadArgumentsGetOneClearLineAndChangeNothing)
{
    // The good write gives the suite a file whose modification time can be compared after the bad
    // commands.
    ASSERT_EQ(run({ "write", "s", "k", "-int", "1" }).status, 0);
    auto before = fs::last_write_time(suitePath("s"));
    struct Case {
        std::vector<std::string> args;
        const char* errStart;
    };
    // Only the start of each message is given. "12x" begins with a number but must be refused as a
    // whole, and 1e999 is beyond the range of a double, so it has no finite value.
    Case cases[] = {
        { { "write", "s", "k", "-bool", "maybe" }, "sbsim defaults: -bool takes YES, NO, TRUE or FALSE, not \"maybe\"" },
        { { "write", "s", "k", "-int", "12x" }, "sbsim defaults: -int takes a whole number, not \"12x\"" },
        { { "write", "s", "k", "-float", "1e999" }, "sbsim defaults: -float takes a finite number" },
        { { "write", "s", "k" }, "sbsim defaults: a value to write is missing" },
        { { "write", "../escape", "k", "-int", "1" }, "sbsim defaults: \"../escape\" is not a suite name" },
        { { "frobnicate", "s" }, "sbsim defaults: unknown verb \"frobnicate\", not read, write or delete (sbsim defaults --help says how" },
        { { "read" }, "sbsim defaults: read needs a suite (sbsim defaults --help says how it is used)" },
        { {}, "sbsim defaults: read, write or delete is needed, with a suite (sbsim defaults --help" },
        { { "read", "s", "k", "extra" }, "sbsim defaults: read takes a suite and at most one key, not also \"extra\"" },
        { { "delete", "s", "k", "extra" }, "sbsim defaults: delete takes a suite and at most one key, not also \"extra\"" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.errStart);
        Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(fs::last_write_time(suitePath("s")), before) << "no bad command writes the suite";
    // From the Preferences folder, "../escape" would lead to this file one level up.
    EXPECT_FALSE(fs::exists(fs::path(m_root) / "Library" / "escape.plist"));
}

TEST_F(DefaultsCommandTest, ACorruptSuiteIsReportedAndNeverOverwritten)
{
    // SetUp makes only the extensions folder, so the Preferences folder must be made before a file
    // can be put in it.
    fs::create_directories(suitePath("s").parent_path());
    support::writeFile(suitePath("s"), "not a plist at all");
    // These three need the dictionary inside the file, even the delete, which takes out a single
    // key. The content is compared after each one, so a failure names the verb that touched it.
    for (auto args :
        std::vector<std::vector<std::string>> { { "read", "s" }, { "write", "s", "k", "-int", "1" }, { "delete", "s", "k" } }) {
        SCOPED_TRACE(args[0]);
        Result r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("is not a property list with a dictionary at its root; it was left as it is"), std::string::npos) << r.err;
        EXPECT_EQ(support::readFile(suitePath("s")), "not a plist at all");
    }
    // Removing the whole file does not depend on what it holds, so it succeeds where deleting one
    // key was refused.
    EXPECT_EQ(run({ "delete", "s" }).status, 0) << "deleting the whole suite is what the user asked for";
    EXPECT_FALSE(fs::exists(suitePath("s")));
}

}

TEST_F(DefaultsCommandTest, AFolderThatIsNotARootIsRefusedAndLeftAsItIs)
{
    // Only a path is formed here; the folder is never created.
    fs::path typo = fs::path(m_root) / "typo";
    for (auto args : std::vector<std::vector<std::string>> { { "write", "s", "k", "-int", "1" }, { "read", "s" }, { "delete", "s" } }) {
        SCOPED_TRACE(args[0]);
        std::ostringstream out;
        std::ostringstream err;
        // Called directly because run() always passes the fixture's valid root. The arguments
        // themselves are good, so the status is 1 and not 2.
        EXPECT_EQ(sbsim::runDefaultsCommand(args, { typo, typo }, out, err), 1);
        EXPECT_EQ(err.str(),
            "sbsim defaults: " + typo.string() + " is not a simulator root (it has no Library/MobileSubstrate/DynamicLibraries folder)\n");
        EXPECT_FALSE(fs::exists(typo)) << "nothing is made under a mistyped root";
    }
}
