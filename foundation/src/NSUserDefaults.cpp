/*
 * Serves preferences from one property list file per suite, with registered defaults held in
 * memory as the fallback. Nothing read is cached: each lookup reads the file again and so sees
 * what other processes wrote. A change takes the file's lock, reads the current contents, alters
 * one key and replaces the whole file by a rename. Without a suite name, reads give only the
 * registered defaults and writes fail.
 */
#include "FileLock.h"
#include "PropertyList.h"

#include <foundation/NSLog.h>
#include <foundation/NSUserDefaults.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

static_assert(NSUserDefaults::largestSuiteBytes == ns::plist::largestSuiteFile, "one limit for every reader of a suite");

namespace {

std::optional<std::string>& explicitRoot()
{
    // Allocated and not freed, so it stays usable even while static objects are destroyed at exit.
    static auto* root = new std::optional<std::string>();
    return *root;
}

bool isPlainFileName(const std::string& name)
{
    // The name becomes one component of a path, so a slash or ".." could lead out of the
    // preferences folder, and a zero character would cut the path short in system calls.
    // "app.test" passes, "a/b" does not.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}

Class NSUserDefaults::staticClass()
{
    static Class cls = rt::ClassBuilder<NSUserDefaults>("NSUserDefaults", NSObject::staticClass())
                           .method<&NSUserDefaults::initWithSuiteName>("initWithSuiteName:")
                           .method<&NSUserDefaults::registerDefaults>("registerDefaults:")
                           .method<&NSUserDefaults::objectForKey>("objectForKey:")
                           .method<&NSUserDefaults::setObject>("setObject:forKey:")
                           .method<&NSUserDefaults::removeObjectForKey>("removeObjectForKey:")
                           .method<&NSUserDefaults::dictionaryRepresentation>("dictionaryRepresentation")
                           .method<&NSUserDefaults::synchronize>("synchronize")
                           .build();
    return cls;
}

void NSUserDefaults::setPreferencesRoot(std::string path)
{
    // An empty path drops the override, so the environment or the current folder decides again.
    if (path.empty())
        explicitRoot().reset();
    else
        explicitRoot() = std::move(path);
}

std::string NSUserDefaults::preferencesRoot()
{
    // Worked out anew on each call, so a changed root also moves suites that already exist. An
    // override comes first, then a non-empty NIMBREL_ROOT, then the current folder, and "." if
    // that cannot be determined.
    if (explicitRoot())
        return *explicitRoot();
    if (const char* environment = std::getenv("NIMBREL_ROOT"); environment && *environment)
        return environment;
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string(".") : current.string();
}

Ref<NSUserDefaults> NSUserDefaults::initWithSuiteName(NSString* suiteName)
{
    // A refused name gives null and leaves the suite name unset, so callers must go on with the
    // returned reference.
    if (!suiteName || !isPlainFileName(suiteName->utf8()))
        return nullptr;
    m_suiteName = suiteName->copy();
    return this;
}

std::string NSUserDefaults::path() const
{
    if (!m_suiteName)
        return {};
    // With root /r and suite "app" this is /r/Library/Preferences/app.plist.
    return (std::filesystem::path(preferencesRoot()) / "Library" / "Preferences" / (m_suiteName->utf8() + ".plist")).string();
}

void NSUserDefaults::registerDefaults(NSDictionary* defaults) { m_registered->addEntriesFromDictionary(defaults); }

Ref<Object> NSUserDefaults::objectForKey(NSString* key) const
{
    if (!key)
        return nullptr;
    if (m_suiteName) {
        ns::plist::ReadResult file = ns::plist::readDictionaryFile(path());
        if (file.status == ns::plist::ReadStatus::Ok) {
            // The item belongs to the file's tree, which is freed on return, so it is converted to
            // an object of its own. An absent key, or a value of a type toObject does not convert,
            // gives null and falls through to the registered default, as does a file that cannot
            // be read.
            if (Ref<Object> stored = ns::plist::toObject(plist_dict_get_item(file.root.get(), key->UTF8String())))
                return stored;
        }
    }
    return m_registered->objectForKey(key);
}

void NSUserDefaults::setObject(Object* value, NSString* key) { writeObject(value, key); }

void NSUserDefaults::removeObjectForKey(NSString* key) { removeStoredObject(key); }

Ref<NSDictionary> NSUserDefaults::dictionaryRepresentation() const
{
    // Works on a copy so that stored values do not leak into the registered defaults. They are
    // added second and so win: registered {a: 1, b: 2} and stored {b: 3} give {a: 1, b: 3}.
    Ref<NSMutableDictionary> all = m_registered->mutableCopy();
    all->addEntriesFromDictionary(storedValues().values.get());
    return all->copy();
}

NSUserDefaults::StoredValues NSUserDefaults::storedValues() const
{
    // A missing name and a missing file give the same status. Each failure comes with an empty
    // dictionary rather than null, so callers such as dictionaryRepresentation can merge the
    // values without checking the status.
    if (!m_suiteName)
        return { SuiteStatus::NoSuchSuite, NSDictionary::dictionary() };
    ns::plist::ReadResult file = ns::plist::readDictionaryFile(path());
    switch (file.status) {
    case ns::plist::ReadStatus::Ok:
        if (Ref<Object> values = ns::plist::toObject(file.root.get()); objectCast<NSDictionary>(values.get()))
            return { SuiteStatus::Ok, static_cast<NSDictionary*>(values.get()) };
        return { SuiteStatus::Ok, NSDictionary::dictionary() };
    case ns::plist::ReadStatus::Missing:
        return { SuiteStatus::NoSuchSuite, NSDictionary::dictionary() };
    case ns::plist::ReadStatus::Unreadable:
        return { SuiteStatus::Unreadable, NSDictionary::dictionary() };
    case ns::plist::ReadStatus::TooLarge:
        return { SuiteStatus::TooLarge, NSDictionary::dictionary() };
    case ns::plist::ReadStatus::Corrupt:
        break;
    }
    return { SuiteStatus::Corrupt, NSDictionary::dictionary() };
}

bool NSUserDefaults::writeObject(Object* value, NSString* key)
{
    if (!key || !m_suiteName)
        return false;
    if (!value)
        return removeStoredObject(key);
    // Converted before anything on disk is touched, so a refused value creates no folder or lock
    // file. One unsupported element anywhere inside a collection refuses the whole value.
    ns::plist::Node node = ns::plist::fromObject(value);
    if (!node) {
        Ref<NSString> description = ns::describe(value);
        NSLog(NS("[User Defaults] Attempt to set a non-property-list object %@ as a preferences value for key %@"), description.get(), key);
        return false;
    }
    std::string file = path();
    // The lock is held from the read to the rename, so that a writer at the same time neither
    // reads the file before this write lands nor renames over it afterwards.
    std::error_code error;
    // The error is not looked at: if the folder is still missing, the lock file cannot be made and
    // acquire fails below.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    std::optional<ns::plist::FileLock> lock = ns::plist::FileLock::acquire(file);
    if (!lock)
        return false;
    // Only under the lock: a writer holding it may have a temporary in use, while one found now
    // was left by a writer that never finished.
    ns::plist::removeStaleTemporaries(file);
    ns::plist::ReadResult current = ns::plist::readDictionaryFile(file);
    ns::plist::Node root;
    switch (current.status) {
    case ns::plist::ReadStatus::Ok:
        root = std::move(current.root);
        break;
    case ns::plist::ReadStatus::Missing:
        root = ns::plist::Node(plist_new_dict());
        break;
    // Starting from an empty dictionary here would wipe every other key in a file that merely
    // could not be read, so the write is refused.
    case ns::plist::ReadStatus::Unreadable:
    case ns::plist::ReadStatus::Corrupt:
    case ns::plist::ReadStatus::TooLarge:
        return false;
    }
    // The tree takes ownership of the node, hence the release.
    plist_dict_set_item(root.get(), key->UTF8String(), node.release());
    return ns::plist::writeFileAtomically(file, root.get());
}

bool NSUserDefaults::removeStoredObject(NSString* key)
{
    if (!key || !m_suiteName)
        return false;
    std::string file = path();
    // Without its folder there is no suite, and so no lock to take: nothing is stored.
    std::optional<ns::plist::FileLock> lock = ns::plist::FileLock::acquire(file);
    // Read even when the lock was not obtained: a missing file or absent key already counts as
    // success, also in a folder that cannot be written. The lock is demanded only once there is
    // something to rewrite.
    ns::plist::ReadResult current = ns::plist::readDictionaryFile(file);
    switch (current.status) {
    case ns::plist::ReadStatus::Missing:
        return true;
    case ns::plist::ReadStatus::Unreadable:
    case ns::plist::ReadStatus::Corrupt:
    case ns::plist::ReadStatus::TooLarge:
        return false;
    case ns::plist::ReadStatus::Ok:
        break;
    }
    if (!plist_dict_get_item(current.root.get(), key->UTF8String()))
        return true;
    if (!lock)
        return false;
    ns::plist::removeStaleTemporaries(file);
    plist_dict_remove_item(current.root.get(), key->UTF8String());
    return ns::plist::writeFileAtomically(file, current.root.get());
}

bool NSUserDefaults::removeSuite()
{
    if (!m_suiteName)
        return false;
    std::error_code error;
    std::filesystem::path file = path();
    // The link itself is examined, not its target, so a link to a folder is still removed as a
    // link. A real folder is refused because remove() would delete an empty one.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file, error)))
        return false;
    // Under the lock, so that a writer at work cannot rename the suite back into place. A
    // folder that cannot be written cannot lose the file either, so no lock is needed then.
    std::optional<ns::plist::FileLock> lock = ns::plist::FileLock::acquire(file);
    if (lock)
        ns::plist::removeStaleTemporaries(file);
    // A file that is already gone sets no error, so removing a suite twice succeeds. The call also
    // clears whatever the status check left in the error.
    std::filesystem::remove(file, error);
    return !error;
}
