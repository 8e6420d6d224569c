#pragma once

// NSUserDefaults is one preferences suite: the file <root>/Library/Preferences/<suite>.plist
// (binary or XML), in front of the values registered in this process. The root is a setting
// of the process (setPreferencesRoot; by default the environment variable NIMBREL_ROOT, else
// the current folder).
//
//     Ref<NSUserDefaults> prefs = make<NSUserDefaults>()->initWithSuiteName(NS("dr.tavisk.nimbrelprefs"));
//     prefs->registerDefaults(NSDictionary::dictionaryWithEntries({ { NS("isEnabled"), NSNumber::numberWithInt(1).get() } }).get());
//     bool enabled = msgSend<bool>(prefs->objectForKey(NS("isEnabled")), NIM_SEL("boolValue"));
//
// Every lookup reads the file as it is now, so a change written by another program is seen at
// once. Reading never writes. A file that cannot be read, is not a property list, nests more
// than 256 levels deep, or whose root is not a dictionary reads as an empty suite, so the
// registered values apply; only a regular file is opened, so a named pipe in the suite's
// place reads as unreadable rather than waiting for a writer. A value whose type has no
// Foundation form here (data, dates) reads as absent.
//
// setObject writes the whole suite back as a binary property list, atomically (a new file
// renamed over the old one). Processes that write or remove keys of one suite at the same
// time take turns through a lock beside the suite, held from the read to the rename, so that
// none loses what another wrote; a writer killed mid-write leaves a temporary that the next
// one removes. A suite whose file exists but cannot be read or parsed is left alone by writes
// too: its content may still be worth saving, so the write is refused, and the host's tool
// can report it (see storedValues and writeObject) and remove the file on request
// (removeSuite). Entries of the file that have no Foundation form are kept as they were when
// another key is written.

#include <foundation/NSDictionary.h>
#include <foundation/NSMutableDictionary.h>
#include <foundation/NSString.h>

#include <string>

class NSUserDefaults : public NSObject {
public:
    static Class staticClass();

    NSUserDefaults() = default;

    // An empty path restores the default (NIMBREL_ROOT, else the current folder).
    static void setPreferencesRoot(std::string path);
    static std::string preferencesRoot();

    // The suite of that name, or null for a null name or one that is not a plain file name
    // (empty, ".", "..", or holding a slash), which could otherwise name a file outside the
    // preferences folder. Call it on a newly made object; it returns the object itself.
    Ref<NSUserDefaults> initWithSuiteName(NSString* suiteName);

    NSString* suiteName() const { return m_suiteName.get(); }
    // The suite's file under the current root; empty when the object has no suite.
    std::string path() const;

    // Adds the entries to the values that apply when the suite stores nothing for a key; a
    // later registration of a key replaces an earlier one. Registered values live in this
    // object only and are never written.
    void registerDefaults(NSDictionary*);

    // The stored value, else the registered one, else null. The value is read afresh, so the
    // caller owns it: keep the Ref while using it (objectCast<T>(prefs->objectForKey(k).get())
    // would leave a dangling pointer).
    Ref<Object> objectForKey(NSString* key) const;
    // Stores the value and writes the suite back; a null value removes the key. Failures are
    // silent, as on the platform; writeObject tells them.
    void setObject(Object* value, NSString* key);
    void removeObjectForKey(NSString* key);
    // The registered values with the stored ones over them.
    Ref<NSDictionary> dictionaryRepresentation() const;
    // Writes happen at once, so there is never anything left to write.
    bool synchronize() const { return true; }

    // What a tool for reading and writing suites needs.
    enum class SuiteStatus {
        Ok,
        NoSuchSuite,
        // Something is at the suite's path that cannot be read (a folder, no permission).
        Unreadable,
        // The file is not a property list, or its root is not a dictionary.
        Corrupt,
        // The file is larger than largestSuiteBytes, far beyond what a suite holds; it is not
        // read.
        TooLarge,
    };
    static constexpr unsigned long largestSuiteBytes = 4 << 20;
    struct StoredValues {
        SuiteStatus status;
        // The stored values (empty unless the status is Ok); registered values not included.
        Ref<NSDictionary> values;
    };
    StoredValues storedValues() const;
    // Whether the value was stored: false for a value that is not a property-list object
    // (numbers, strings, arrays and dictionaries of them), for a suite that is unreadable or
    // corrupt, and when the file cannot be written.
    bool writeObject(Object* value, NSString* key);
    // Whether the key is absent afterwards: true when it was never stored (nothing is
    // written then), false for an unreadable or corrupt suite or a failed write.
    bool removeStoredObject(NSString* key);
    // Deletes the suite's file; true when there is no file afterwards.
    bool removeSuite();

private:
    Ref<NSString> m_suiteName;
    Ref<NSMutableDictionary> m_registered { make<NSMutableDictionary>() };
};
