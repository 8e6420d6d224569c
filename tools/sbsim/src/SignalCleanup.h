#pragma once

// What a session made that is not its output (its safe-mode marker, its private preference
// folder, a frame half written under a temporary name) goes when a signal ends it on purpose:
// Ctrl-C, SIGTERM, SIGHUP, or a closed trace pipe. Each thing is registered while it exists:
//
//     SignalCleanup::Entry folder = SignalCleanup::add(path, SignalCleanup::Kind::Folder);
//     ...
//     SignalCleanup::remove(folder);   // before removing it in the ordinary way
//
// The handler allocates nothing and calls only system calls, as a handler must; then the
// signal ends the process as it would have. A signal the parent ignores stays ignored. What a
// SIGKILL leaves is swept by a later start (sweepDeadFolders, sweepDeadTemporaries, and SafeMode
// for its markers half made).

#include <signal.h>

#include <filesystem>
#include <string>

namespace sbsim {

class SignalCleanup {
public:
    enum class Kind {
        File,
        // A folder with everything in it, a few levels deep.
        Folder,
    };
    using Entry = int;
    static constexpr Entry none = -1;

    // Registers the path; none when the path is too long to keep or every place is taken.
    static Entry add(const std::filesystem::path&, Kind);
    static void remove(Entry);

    // Holds the signals back while it lives, so that nothing is caught between being made and
    // being registered: a signal that comes in between waits for the hold to end and then finds
    // the thing registered.
    //
    //     SignalCleanup::Hold hold;
    //     int fd = ::mkstemp(name);
    //     SignalCleanup::Entry entry = SignalCleanup::add(name, SignalCleanup::Kind::File);
    //
    // It holds the signals of this thread only; no other thread of a session takes them.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        sigset_t m_previous;
    };
};

// The name of the lock file inside a session's private folder (its preferences, a demo's staged
// frames) that the living session holds locked.
constexpr const char* folderOwner = ".owner";

// Makes the owner file in a folder just made and locks it, for as long as the descriptor it
// gives is open; -1, with errno set, when it cannot.
int holdFolderOwner(const std::filesystem::path& folder);
// Removes the folders in `parent` whose names begin with `prefix` and whose session is gone:
// their owner file is not locked, and older than a second (a younger one may be on its way to
// its lock).
void sweepDeadFolders(const std::filesystem::path& parent, const std::string& prefix);
// Removes the frame temporaries in the folder ("NAME.png.tmp-XXXXXX") that nobody writes: not
// locked, and untouched for a second.
void sweepDeadTemporaries(const std::filesystem::path& folder);
// Removes the plain files of this user in the folder whose names `ours` recognises and that
// nobody holds locked, untouched for a second (a younger one may be on its way to its lock).
void sweepUnheldFiles(const std::filesystem::path& folder, bool (*ours)(const std::string& name));

}
