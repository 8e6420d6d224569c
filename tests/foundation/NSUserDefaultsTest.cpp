/*
 * Checks how a preferences suite is read, written and kept intact on disk. The fixture points the
 * process-wide preferences root at a temporary folder; a test then typically places a file there,
 * opens the suite with isEnabled registered as 1, and compares values, the suite's status and what
 * is left on disk. Written data is checked through a newly opened suite or by parsing the file
 * with the plist library, so a value remembered by the writing object cannot pass for a stored
 * one. The root and NIMBREL_ROOT belong to the whole process, so tests that change them must put
 * them back.
 */
#include "../support/HostilePropertyLists.h"

#include <foundation/Foundation.h>
#include <support/BinaryPlist.h>
#include <support/DiagnosticCapture.h>
#include <support/SystemLogCapture.h>
#include <support/TemporaryFolder.h>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using support::readFile;

// The suite's folders do not exist until a test writes a file into them.
void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    support::writeFile(path, bytes);
}

// What is at the path, for comparing before and after: a folder's one file, a named pipe's
// kind (reading it would wait for a writer), a file's bytes.
std::string contentAt(const fs::path& path)
{
    // The folder and pipe checks must come before the plain read. "inside" is the name of the file
    // that the bad-file test puts in its folder.
    if (fs::is_directory(path))
        return readFile(path / "inside");
    if (fs::is_fifo(path))
        return "<named pipe>";
    return readFile(path);
}

// The body must be a single root element. The XML declaration with its newline takes 39 characters
// and the opening plist tag 21, so the case that keeps the first 60 characters ends right after
// that tag, with none of the body.
std::string xmlPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

using support::binaryPlist;

// Adding a node to a dictionary or an array hands it to that container, so the root owns the whole
// tree and freeing the root frees everything in it.
plist_t sampleTree()
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "isEnabled", plist_new_bool(0));
    plist_dict_set_item(root, "name", plist_new_string("a name long enough to matter"));
    plist_t list = plist_new_array();
    // Gives 0, 1000 and so on up to 7000.
    for (int i = 0; i < 8; ++i)
        plist_array_append_item(list, plist_new_uint(static_cast<uint64_t>(i) * 1000));
    plist_dict_set_item(root, "list", list);
    return root;
}

// Parses a file independently of Foundation, for checking what was written.
struct ParsedFile {
    // The initializer of root runs before this body, so root is null if the parse fails; item()
    // then returns null and the destructor has nothing to free. The library recognises XML and
    // binary by itself.
    ParsedFile(const std::string& bytes) { plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root); }
    ~ParsedFile() { plist_free(root); }
    // The node still belongs to the tree: it must not be freed by the caller, nor used after the
    // ParsedFile is gone.
    plist_t item(const char* key) const { return root ? plist_dict_get_item(root, key) : nullptr; }
    plist_t root { nullptr };
};

// Gives each test an empty preferences root of its own. Nothing is created under it until a test
// writes, which lets tests check that reading leaves the disk alone.
class UserDefaults : public ::testing::Test {
protected:
    void SetUp() override { NSUserDefaults::setPreferencesRoot(root.string()); }
    // The root outlives the fixture because it is a setting of the process; without this a later
    // test would look in this test's temporary folder.
    void TearDown() override { NSUserDefaults::setPreferencesRoot(""); }

    // The suite as the load-time entry opens it, with its registered default.
    Ref<NSUserDefaults> openPrefs()
    {
        // Each call makes a new suite object, so tests call this a second time to prove that a
        // value came from the file and not from the object that wrote it.
        Ref<NSUserDefaults> prefs = make<NSUserDefaults>()->initWithSuiteName(NS("dr.tavisk.nimbrelprefs"));
        prefs->registerDefaults(NSDictionary::dictionaryWithEntries({ { NS("isEnabled"), NSNumber::numberWithInt(1).get() } }).get());
        return prefs;
    }

    // Asks by message because the stored value can be of several types. A value that has no
    // boolValue, such as an array, is refused with a diagnostic line and gives false.
    bool isEnabled(NSUserDefaults* prefs) { return msgSend<bool>(prefs->objectForKey(NS("isEnabled")), NIM_SEL("boolValue")); }

    // The order of these three members matters: root refers to the path inside temporary, and file
    // is built from root, so each must be initialized after the one it uses.
    support::TemporaryFolder temporary { "nimbrel-defaults" };
    const fs::path& root { temporary.path() };
    const fs::path file { root / "Library" / "Preferences" / "dr.tavisk.nimbrelprefs.plist" };
};

TEST_F(UserDefaults, AnEmptySuiteGivesTheRegisteredDefault)
{
    Ref<NSUserDefaults> prefs = openPrefs();
    EXPECT_EQ(prefs->path(), file.string());
    // objectCast gives a plain pointer, so the object is held in a Ref for as long as that pointer
    // is used.
    Ref<Object> valueObject = prefs->objectForKey(NS("isEnabled"));
    auto* value = objectCast<NSNumber>(valueObject.get());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->intValue(), 1);
    EXPECT_TRUE(isEnabled(prefs.get()));
    EXPECT_FALSE(prefs->objectForKey(NS("neverRegistered")));
    // A missing file has a status of its own, distinct from Corrupt and Unreadable, although all
    // three read as having no stored values.
    EXPECT_EQ(prefs->storedValues().status, NSUserDefaults::SuiteStatus::NoSuchSuite);
    EXPECT_FALSE(fs::exists(root / "Library")) << "reading creates nothing";
}

TEST_F(UserDefaults, TheEntryPathWorksByMessage)
{
    // The stored false contradicts the registered 1, so the false at the end can come from the
    // file alone.
    writeFile(file, xmlPlist("<dict><key>isEnabled</key><false/></dict>"));
    Ref<Object> fresh = NSUserDefaults::staticClass()->createInstance();
    // The suite to use is what the initializer returns, not the fresh object it was sent to,
    // because an initializer may return null for a name it refuses.
    Ref<NSUserDefaults> prefs = msgSend<Ref<NSUserDefaults>>(fresh, NIM_SEL("initWithSuiteName:"), NS("dr.tavisk.nimbrelprefs"));
    ASSERT_TRUE(prefs);
    Ref<NSDictionary> defaults = NSDictionary::dictionaryWithEntries({ { NS("isEnabled"), NSNumber::numberWithInt(1).get() } });
    msgSend<void>(prefs, NIM_SEL("registerDefaults:"), defaults.get());
    Ref<Object> value = msgSend<Ref<Object>>(prefs, NIM_SEL("objectForKey:"), NS("isEnabled"));
    ASSERT_TRUE(value);
    EXPECT_FALSE(msgSend<bool>(value, NIM_SEL("boolValue")));
}

TEST_F(UserDefaults, StoredValuesOfEveryTypeReadThroughTheirConversion)
{
    struct Case {
        const char* what;
        std::string value; // the XML of the stored value
        bool expected;
        bool diagnostic; // the value has no boolValue: the message is refused with a line
    };
    const std::vector<Case> cases = {
        { "false", "<false/>", false, false },
        { "true", "<true/>", true, false },
        { "integer 0", "<integer>0</integer>", false, false },
        { "integer 5", "<integer>5</integer>", true, false },
        { "integer -1", "<integer>-1</integer>", true, false },
        { "real 0", "<real>0.0</real>", false, false },
        { "real 0.25", "<real>0.25</real>", true, false },
        { "text YES", "<string>YES</string>", true, false },
        { "text no", "<string>no</string>", false, false },
        { "text 0", "<string>0</string>", false, false },
        { "data reads as absent: the default applies", "<data>AAE=</data>", true, false },
        { "a date reads as absent: the default applies", "<date>2020-01-01T00:00:00Z</date>", true, false },
        { "an array answers no boolValue", "<array><integer>0</integer></array>", false, true },
        { "a dictionary answers no boolValue", "<dict><key>a</key><true/></dict>", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the file of the previous row; the suite is then opened anew, so nothing carries
        // over from one row to the next.
        writeFile(file, xmlPlist("<dict><key>isEnabled</key>" + c.value + "</dict>"));
        // Lives for one row, so the count below covers that row's messages and does not add up
        // over the table.
        support::DiagnosticCapture diagnostics;
        EXPECT_EQ(isEnabled(openPrefs().get()), c.expected);
        EXPECT_EQ(diagnostics.lines.size(), c.diagnostic ? 1u : 0u);
    }
}

TEST_F(UserDefaults, BinaryFilesAreRead)
{
    // Built with the plist library and not with Foundation, so the reader is tested on a file that
    // its own writer did not produce.
    plist_t tree = plist_new_dict();
    plist_dict_set_item(tree, "isEnabled", plist_new_bool(0));
    plist_dict_set_item(tree, "RemoteLogHost", plist_new_string("192.168.1.20"));
    writeFile(file, binaryPlist(tree));
    Ref<NSUserDefaults> prefs = openPrefs();
    EXPECT_FALSE(isEnabled(prefs.get()));
    Ref<Object> hostObject = prefs->objectForKey(NS("RemoteLogHost"));
    auto* host = objectCast<NSString>(hostObject.get());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->utf8(), "192.168.1.20");
}

TEST_F(UserDefaults, BadFilesReadAsAnEmptySuiteAndAreNeverOverwritten)
{
    // The lambdas below capture this by reference, so it must outlive the table. A binary property
    // list keeps its trailer at the end of the file: half of the file lacks it, and 12 bytes hold
    // little more than the 8-byte "bplist00" header.
    std::string valid = binaryPlist(sampleTree());
    struct Case {
        const char* what;
        // A function and not a string of bytes, because some rows need a folder or a named pipe at
        // the path.
        std::function<void(const fs::path&)> make;
        NSUserDefaults::SuiteStatus status;
    };
    const std::vector<Case> cases = {
        { "unreadable: a folder where the file should be",
            [](const fs::path& p) {
                // Makes a folder under the suite file's own name. The file inside it lets
                // contentAt show that a refused write did not disturb the folder.
                fs::create_directories(p);
                writeFile(p / "inside", "keep me");
            },
            NSUserDefaults::SuiteStatus::Unreadable },
        { "truncated binary", [&](const fs::path& p) { writeFile(p, valid.substr(0, valid.size() / 2)); },
            NSUserDefaults::SuiteStatus::Corrupt },
        { "binary cut after its header", [&](const fs::path& p) { writeFile(p, valid.substr(0, 12)); },
            NSUserDefaults::SuiteStatus::Corrupt },
        { "not a plist", [](const fs::path& p) { writeFile(p, "isEnabled = NO\n"); }, NSUserDefaults::SuiteStatus::Corrupt },
        { "XML cut short", [](const fs::path& p) { writeFile(p, xmlPlist("<dict><key>isEnabled</key><false/></dict>").substr(0, 60)); },
            NSUserDefaults::SuiteStatus::Corrupt },
        { "empty file", [](const fs::path& p) { writeFile(p, ""); }, NSUserDefaults::SuiteStatus::Corrupt },
        { "root is an array", [](const fs::path& p) { writeFile(p, xmlPlist("<array><false/></array>")); },
            NSUserDefaults::SuiteStatus::Corrupt },
        { "root is a string, in binary", [](const fs::path& p) { writeFile(p, binaryPlist(plist_new_string("isEnabled"))); },
            NSUserDefaults::SuiteStatus::Corrupt },
        // The plist library aborts on a dictionary key with a zero character inside, so such a
        // file must read as corrupt before the library sees it.
        { "binary key with zero characters inside",
            [](const fs::path& p) {
                // NIMBREL_SOURCE_DIR must be set when the test runs, since the corpus file is
                // found through it.
                writeFile(p, readFile(fs::path(std::getenv("NIMBREL_SOURCE_DIR")) / "fuzz/corpus/preferences/regression-nul-in-key.plist"));
            },
            NSUserDefaults::SuiteStatus::Corrupt },
        { "XML key with a reference to character zero",
            [](const fs::path& p) { writeFile(p, xmlPlist("<dict><key>is&#0;Enabled</key><false/></dict>")); },
            NSUserDefaults::SuiteStatus::Corrupt },
        { "XML key with a hexadecimal reference to character zero",
            [](const fs::path& p) { writeFile(p, xmlPlist("<dict><key>is&#x00;Enabled</key><false/></dict>")); },
            NSUserDefaults::SuiteStatus::Corrupt },
        // Nesting that overflowed the stack of every reader, in the plist library or after it.
        { "XML nested 100,000 levels", [](const fs::path& p) { writeFile(p, hostile::xmlNesting(100000)); },
            NSUserDefaults::SuiteStatus::Corrupt },
        { "binary nested 100,000 levels", [](const fs::path& p) { writeFile(p, hostile::binaryNesting(100000)); },
            NSUserDefaults::SuiteStatus::Corrupt },
        { "binary arrays sharing their contents, 2^40 nodes unfolded",
            [](const fs::path& p) { writeFile(p, hostile::sharedContainers(40)); }, NSUserDefaults::SuiteStatus::Corrupt },
        // Opening a named pipe for reading waits for a writer.
        { "a named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, NSUserDefaults::SuiteStatus::Unreadable },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        // The previous row may have left a folder or a pipe here, which writing a file would not
        // replace.
        fs::remove_all(file, error);
        c.make(file);
        // Taken before the suite is opened, so the comparison at the end covers reading as well as
        // the refused writes.
        std::string before = contentAt(file);

        Ref<NSUserDefaults> prefs = openPrefs();
        // The suite has no stored values, so the registered 1 answers, whatever was wrong with the
        // file.
        EXPECT_TRUE(isEnabled(prefs.get())) << "the registered default applies";
        EXPECT_EQ(prefs->storedValues().status, c.status);
        EXPECT_EQ(prefs->storedValues().values->count(), 0u);
        EXPECT_EQ(prefs->dictionaryRepresentation()->count(), 1u) << "only the registered value";
        EXPECT_FALSE(prefs->writeObject(NSNumber::numberWithBool(true).get(), NS("isEnabled")))
            << "a write is refused, not silently merged";
        // setObject returns nothing to test, so its refusal shows in the comparison of the
        // contents below.
        prefs->setObject(NSNumber::numberWithBool(true).get(), NS("other"));
        EXPECT_FALSE(prefs->removeStoredObject(NS("isEnabled")));

        std::string after = contentAt(file);
        EXPECT_EQ(after, before) << "the file is left as it was";
        // The one entry counted is the item the row itself created, be it a file, a folder or a
        // pipe. A temporary left by a refused write would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator {}), 1) << "no stray files";
    }
}

TEST_F(UserDefaults, NestingIsReadUpToTheLimitAndRefusedBeyond)
{
    // The limit is 256 levels: 255 arrays and the root dictionary make 256 and are read, while 256
    // arrays make 257 and are refused. Both formats must stop at the same depth.
    struct Case {
        const char* what;
        std::string bytes;
        NSUserDefaults::SuiteStatus status;
    };
    // The root dictionary is the first level, so n nested arrays make n + 1 levels.
    const std::vector<Case> cases = {
        { "XML at the limit", hostile::xmlNesting(255), NSUserDefaults::SuiteStatus::Ok },
        { "XML a level beyond", hostile::xmlNesting(256), NSUserDefaults::SuiteStatus::Corrupt },
        { "binary at the limit", hostile::binaryNesting(255), NSUserDefaults::SuiteStatus::Ok },
        { "binary a level beyond", hostile::binaryNesting(256), NSUserDefaults::SuiteStatus::Corrupt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.bytes);
        Ref<NSUserDefaults> prefs = openPrefs();
        // Holds the values as first read, so they can be compared with what is read after the
        // rewrite.
        auto stored = prefs->storedValues();
        EXPECT_EQ(stored.status, c.status);
        // The rest concerns the rows at the limit; refusing writes to a corrupt file is tested
        // above.
        if (c.status != NSUserDefaults::SuiteStatus::Ok)
            continue;
        // What was read is written back whole, and reads again.
        ASSERT_TRUE(prefs->writeObject(NS("x"), NS("other")));
        // The writer has to manage the same depth as the reader, or a suite at the limit could be
        // read but not saved.
        auto again = prefs->storedValues();
        EXPECT_EQ(again.status, NSUserDefaults::SuiteStatus::Ok);
        EXPECT_TRUE(ns::objectsEqual(again.values->objectForKey(NS("deep")), stored.values->objectForKey(NS("deep"))));
    }
}

TEST_F(UserDefaults, AValidSuiteWithARepeatedOffsetTableReads)
{
    // 64,000 keys, and 64,000 more entries of the offset table at the same dictionary.
    writeFile(file, hostile::repeatedOffsets(64000));
    // Repeated references are not in themselves a reason to refuse a file. The arrays refused
    // above share their contents so that they unfold to 2^40 nodes, while here the repeated
    // entries add no keys.
    auto stored = openPrefs()->storedValues();
    EXPECT_EQ(stored.status, NSUserDefaults::SuiteStatus::Ok);
    // The repeated offset entries must not be counted as keys: the result is 64,000, not 128,000.
    EXPECT_EQ(stored.values->count(), 64000u);
}

TEST_F(UserDefaults, ConcurrentWritersKeepEveryKey)
{
    // Twenty processes write a key each into one suite, released together: each reads the
    // suite, adds its key and renames a new file into place, and without a lock around that
    // a writer renames over what another wrote in the meantime.
    constexpr int writers = 20;
    // Serves as a starting gate. Nothing is ever written to it: a read blocks while some process
    // has the write end open, and returns 0 once the last one is closed.
    int barrier[2];
    ASSERT_EQ(pipe(barrier), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < writers; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            ::close(barrier[1]);
            // The child had to close its own copy of the write end first, or its read would wait
            // for itself and never see the end of the pipe.
            char byte;
            // Tries again if a signal interrupts the wait, which would otherwise let this writer
            // start ahead of the others.
            while (::read(barrier[0], &byte, 1) < 0 && errno == EINTR) { }
            Ref<NSString> key = NSString::stringWithUTF8String(("key" + std::to_string(i)).c_str());
            // Leaves by _exit so that no destructors run in the child: the fixture's would remove
            // the temporary folder that all the writers share. The exit status carries the result
            // of the write to the parent.
            _exit(openPrefs()->writeObject(NSNumber::numberWithInt(i).get(), key.get()) ? 0 : 1);
        }
        // A failed fork ends the loop without failing the test here, so the children already
        // waiting are still released and reaped. The check on their number comes after that.
        if (pid < 0)
            break;
        children.push_back(pid);
    }
    ::close(barrier[0]);
    // Every writer waits on the pipe; closing it lets them all go at once.
    ::close(barrier[1]);
    // All writers must have ended before the suite is read, or a write still under way would look
    // like a lost one.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    // Catches the early exit from the fork loop; with fewer writers the count of keys below would
    // mean nothing.
    ASSERT_EQ(children.size(), static_cast<std::size_t>(writers));

    auto stored = openPrefs()->storedValues();
    ASSERT_EQ(stored.status, NSUserDefaults::SuiteStatus::Ok);
    EXPECT_EQ(stored.values->count(), static_cast<NSUInteger>(writers)) << "no write was lost";
    // Writer i stored the number i under "key" followed by i, so a value that landed under another
    // writer's key is caught too.
    for (int i = 0; i < writers; ++i) {
        SCOPED_TRACE(i);
        Ref<NSString> key = NSString::stringWithUTF8String(("key" + std::to_string(i)).c_str());
        EXPECT_TRUE(ns::objectsEqual(stored.values->objectForKey(key.get()), NSNumber::numberWithInt(i).get()));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator {}), 1) << "no lock or temporary is left";
}

TEST_F(UserDefaults, WritersCleanUpTheTemporariesOfWritersKilledMidWrite)
{
    // A sound suite must exist already, so that the write below replaces a file as an ordinary
    // change of a setting does.
    writeFile(file, xmlPlist("<dict><key>isEnabled</key><true/></dict>"));
    fs::path folder = file.parent_path();
    // What a writer killed before its rename leaves, and names that only look alike.
    std::vector<fs::path> stale = { folder / ".dr.tavisk.nimbrelprefs.plist.a1B2c3", folder / ".dr.tavisk.nimbrelprefs.plist.ZZZZZZ" };
    // Each name differs from a real temporary in one respect: the length of its ending, the suite
    // it belongs to, or the leading dot.
    std::vector<fs::path> kept = {
        folder / ".dr.tavisk.nimbrelprefs.plist.a1B2c", // five characters, not mkstemp's six
        folder / ".dr.tavisk.nimbrelprefs.plist.a1B2c3d", // seven
        folder / ".other.plist.a1B2c3", // another suite's writer may still be at work
        folder / "dr.tavisk.nimbrelprefs.plist.a1B2c3",
    };
    for (const auto& path : stale)
        writeFile(path, "half a file");
    for (const auto& path : kept)
        writeFile(path, "someone else's");
    // "Folder" has six letters, so the name fits the pattern of a temporary and its being a folder
    // is what must save it.
    fs::create_directory(folder / ".dr.tavisk.nimbrelprefs.plist.Folder");

    // The clean-up is part of an ordinary write; no separate call asks for it.
    EXPECT_TRUE(openPrefs()->writeObject(NSNumber::numberWithBool(false).get(), NS("isEnabled")));
    for (const auto& path : stale)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept)
        EXPECT_EQ(readFile(path), "someone else's") << path;
    EXPECT_TRUE(fs::is_directory(folder / ".dr.tavisk.nimbrelprefs.plist.Folder")) << "only files are removed";
    // The stored value was true, so false shows that the write took effect as well as the
    // clean-up.
    EXPECT_FALSE(isEnabled(openPrefs().get()));
}

TEST_F(UserDefaults, SetObjectWritesABinaryFileAtomically)
{
    // Starts from XML with a value to change, a data value that Foundation reads as absent, and a
    // text value to carry over. The write has to keep the last two although it changes just the
    // first.
    writeFile(file, xmlPlist("<dict><key>isEnabled</key><true/><key>blob</key><data>AAE=</data><key>name</key><string>x</string></dict>"));
    // A second name for the old file: a rename leaves it whole, an in-place rewrite would not.
    fs::path oldName = root / "old-link";
    fs::create_hard_link(file, oldName);
    // Read before the write, for comparison with what the hard link still shows afterwards.
    std::string oldBytes = readFile(file);

    Ref<NSUserDefaults> prefs = openPrefs();
    prefs->setObject(NSNumber::numberWithBool(false).get(), NS("isEnabled"));

    EXPECT_EQ(readFile(oldName), oldBytes) << "the new content went to a new file renamed over the old one";
    std::string bytes = readFile(file);
    // These eight characters open a binary property list, so an XML suite turns binary on its
    // first write.
    EXPECT_EQ(bytes.substr(0, 8), "bplist00");
    // The nodes taken from it below point into its tree, so it must live until the last of them
    // has been checked.
    ParsedFile parsed(bytes);
    ASSERT_TRUE(parsed.root);
    plist_t enabled = parsed.item("isEnabled");
    ASSERT_TRUE(enabled);
    // The value must be stored as a boolean, not as the integer 0, which would also read back as
    // false.
    ASSERT_EQ(plist_get_node_type(enabled), PLIST_BOOLEAN);
    // Starts as 1, so the 0 expected below has to come from the file.
    uint8_t flag = 1;
    plist_get_bool_val(enabled, &flag);
    EXPECT_EQ(flag, 0);
    plist_t blob = parsed.item("blob");
    ASSERT_TRUE(blob) << "an entry with no Foundation form survives the write";
    ASSERT_EQ(plist_get_node_type(blob), PLIST_DATA);
    uint64_t length = 0;
    // Points into the node itself, so it is not freed here and is valid as long as the parsed
    // tree.
    const char* data = plist_get_data_ptr(blob, &length);
    // The length is given because the first byte is zero, at which a string made from the plain
    // literal would end.
    EXPECT_EQ(std::string(data, length), std::string("\x00\x01", 2));
    EXPECT_EQ(plist_string_val_compare(parsed.item("name"), "x"), 0);

    EXPECT_FALSE(isEnabled(prefs.get()));
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator {}), 1) << "no temporary file is left";
}

TEST_F(UserDefaults, WritingCreatesTheFolders)
{
    Ref<NSUserDefaults> prefs = openPrefs();
    // Stores 0 against the registered 1, so reading false afterwards cannot be the default at
    // work.
    EXPECT_TRUE(prefs->writeObject(NSNumber::numberWithInt(0).get(), NS("isEnabled")));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_FALSE(isEnabled(openPrefs().get())) << "a new suite object reads what was written";
}

TEST_F(UserDefaults, ValuesRoundTrip)
{
    struct Case {
        const char* what;
        // Held by a Ref, since most of these objects are made in the table and have no other owner
        // there.
        Ref<Object> value;
    };
    Ref<NSMutableDictionary> nested = NSMutableDictionary::dictionary();
    nested->setObject(NSNumber::numberWithInt(1), NS("a"));
    const std::vector<Case> cases = {
        { "boolean", NSNumber::numberWithBool(true) },
        { "negative integer", NSNumber::numberWithInt(-5) },
        { "wide integer", NSNumber::numberWithLongLong(1LL << 40) },
        { "double", NSNumber::numberWithDouble(2.5) },
        { "text", NSString::stringWithUTF8String("h\xC3\xA9llo") },
        { "array", NSArray::arrayWithObjects({ NSNumber::numberWithInt(1).get(), NS("a") }) },
        { "dictionary", nested },
    };
    Ref<NSUserDefaults> prefs = openPrefs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows use the same key, so each write also replaces a value of another type, for
        // example text by an array.
        ASSERT_TRUE(prefs->writeObject(c.value.get(), NS("value")));
        // Read through a new suite object, so the value has been through the file.
        Ref<Object> back = openPrefs()->objectForKey(NS("value"));
        ASSERT_TRUE(back);
        EXPECT_TRUE(ns::objectsEqual(back.get(), c.value.get())) << ns::describe(back.get())->utf8();
        // Equal contents do not prove an equal class. A value comes back as the class it was
        // stored from, except that a mutable dictionary comes back as a plain one.
        EXPECT_EQ(back->isa(), c.value->isKindOfClass(NSMutableDictionary::staticClass()) ? NSDictionary::staticClass() : c.value->isa());
    }
}

TEST_F(UserDefaults, RemovingKeys)
{
    Ref<NSUserDefaults> prefs = openPrefs();
    // Removing a key that is not stored counts as success. The registered default is not touched
    // by it.
    EXPECT_TRUE(prefs->removeStoredObject(NS("isEnabled")));
    EXPECT_FALSE(fs::exists(file)) << "removing from a suite that has no file writes nothing";

    prefs->setObject(NSNumber::numberWithBool(false).get(), NS("isEnabled"));
    prefs->setObject(NS("x"), NS("other"));
    EXPECT_FALSE(isEnabled(prefs.get()));
    prefs->removeObjectForKey(NS("isEnabled"));
    EXPECT_TRUE(isEnabled(prefs.get())) << "with the stored value gone the default applies again";
    prefs->setObject(nullptr, NS("other"));
    EXPECT_EQ(prefs->storedValues().values->count(), 0u) << "a null value removes the key";
    // Removing the last key leaves a file with no values, which is still Ok. Only removeSuite
    // below leads back to NoSuchSuite.
    EXPECT_EQ(prefs->storedValues().status, NSUserDefaults::SuiteStatus::Ok);

    EXPECT_TRUE(prefs->removeSuite());
    EXPECT_EQ(prefs->storedValues().status, NSUserDefaults::SuiteStatus::NoSuchSuite);
}

TEST_F(UserDefaults, ObjectsThatAreNotPropertyListsAreRefused)
{
    // Must be listening before the refused writes, whose two log lines are checked at the end.
    support::SystemLogCapture log;
    Ref<NSUserDefaults> prefs = openPrefs();
    // A plain object has no property list form, unlike the numbers, text and collections stored
    // elsewhere.
    Ref<NSObject> thing = make<NSObject>();
    EXPECT_FALSE(prefs->writeObject(thing.get(), NS("isEnabled")));
    EXPECT_FALSE(prefs->writeObject(NSArray::arrayWithObjects({ NS("ok"), thing.get() }).get(), NS("list"))) << "also inside a collection";
    // The refusal comes before anything is created on disk.
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("for key isEnabled"), std::string::npos) << log.lines[0];
}

TEST_F(UserDefaults, StoredValuesWinOverRegisteredOnes)
{
    writeFile(file, xmlPlist("<dict><key>isEnabled</key><false/><key>stored</key><string>s</string></dict>"));
    Ref<NSUserDefaults> prefs = openPrefs();
    // Adds to the defaults registered by openPrefs: isEnabled goes from 1 to 7 and extra is new.
    // The stored false must hide the 7.
    prefs->registerDefaults(
        NSDictionary::dictionaryWithEntries({ { NS("isEnabled"), NSNumber::numberWithInt(7).get() }, { NS("extra"), NS("e") } }).get());
    EXPECT_FALSE(isEnabled(prefs.get()));
    Ref<NSDictionary> all = prefs->dictionaryRepresentation();
    // The union of both sources: isEnabled, which is in both and counts once, stored from the
    // file, and extra from the defaults.
    EXPECT_EQ(all->count(), 3u);
    EXPECT_TRUE(ns::objectsEqual(all->objectForKey(NS("isEnabled")), NSNumber::numberWithBool(false).get()));
    EXPECT_TRUE(ns::objectsEqual(all->objectForKey(NS("extra")), NS("e")));

    // Deletes the file under the open suite. The next lookup must notice and fall back to the
    // registered 7, so stored values may not be remembered from earlier reads.
    fs::remove(file);
    Ref<Object> registeredObject = prefs->objectForKey(NS("isEnabled"));
    auto* registered = objectCast<NSNumber>(registeredObject.get());
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->intValue(), 7) << "a later registration of a key replaces the earlier one";
}

// The suite name becomes part of a file path, so names that could lead out of the Preferences
// folder are refused. A slash is enough for that: "a/b" is refused although it would stay below
// the folder.
TEST_F(UserDefaults, SuiteNamesMustStayInTheFolder)
{
    struct Case {
        const char* name;
        bool accepted;
    };
    const std::vector<Case> cases = {
        { "dr.tavisk.nimbrelprefs", true },
        { "com.apple.springboard", true },
        { "../evil", false },
        { "a/b", false },
        { "/etc/passwd", false },
        { "", false },
        { ".", false },
        { "..", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<NSUserDefaults> suite = make<NSUserDefaults>()->initWithSuiteName(NSString::stringWithUTF8String(c.name).get());
        // A refused name gives a null Ref instead of a suite, so callers must test the result
        // before using it.
        EXPECT_EQ(static_cast<bool>(suite), c.accepted);
    }
    EXPECT_FALSE(make<NSUserDefaults>()->initWithSuiteName(nullptr));
}

TEST_F(UserDefaults, TheRootIsASettingOfTheProcess)
{
    // Opened before the root changes. The path is worked out on each call, so a suite that is
    // already open follows the new setting.
    Ref<NSUserDefaults> prefs = openPrefs();
    const char* saved = std::getenv("NIMBREL_ROOT");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv or
    // unsetenv.
    std::string savedValue = saved ? saved : "";

    // Takes away the fixture's explicit root, which would win over the two sources tested next:
    // NIMBREL_ROOT, then the current folder. Just the paths are compared, so nothing is written to
    // these places.
    NSUserDefaults::setPreferencesRoot("");
    setenv("NIMBREL_ROOT", "/srv/sim", 1);
    EXPECT_EQ(prefs->path(), "/srv/sim/Library/Preferences/dr.tavisk.nimbrelprefs.plist");
    unsetenv("NIMBREL_ROOT");
    EXPECT_EQ(prefs->path(), (fs::current_path() / "Library/Preferences/dr.tavisk.nimbrelprefs.plist").string());
    NSUserDefaults::setPreferencesRoot("/elsewhere");
    setenv("NIMBREL_ROOT", "/srv/sim", 1);
    EXPECT_EQ(prefs->path(), "/elsewhere/Library/Preferences/dr.tavisk.nimbrelprefs.plist") << "an explicit root wins";

    // Tests the pointer and not the copied text, so that a variable that was set but empty is set
    // again and one that was absent is removed.
    if (saved)
        setenv("NIMBREL_ROOT", savedValue.c_str(), 1);
    else
        unsetenv("NIMBREL_ROOT");
    NSUserDefaults::setPreferencesRoot(root.string());
}

}
