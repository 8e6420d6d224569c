/*
 * Keeps a fixed table of paths that a signal handler deletes before letting the signal end the
 * process, and sweeps up what processes that ended without that chance left on disk. A path enters
 * the table through add, which also installs the handler on first use, and leaves it through
 * remove; Hold blocks the same signals around making and registering. The sweeps share no state
 * with the table: they judge by file type, owner, age and whether an flock can be taken, which is
 * why a live session must keep the descriptor from holdFolderOwner open.
 */
#include "SignalCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>

namespace sbsim {

namespace {

    // Storage is fixed in size and static, so the handler can read a path without allocating.
    struct Slot {
        // Set last when a path is put in, cleared first when it is taken out, so that the
        // handler never reads a path being written.
        volatile sig_atomic_t used;
        SignalCleanup::Kind kind;
        char path[PATH_MAX];
    };
    // With eight paths registered at once, a ninth add gives none and that path gets no cleanup on
    // a signal.
    constexpr int slotCount = 8;
    Slot slots[slotCount];
    bool installed = false;

    // Removes the folder's entries and the folder, by system calls only. A few levels are
    // enough for what a session makes; deeper ones stay.
    void removeTree(int parent, const char* name, int depth)
    {
        // O_NOFOLLOW keeps a symbolic link from leading the removal into another folder: the open
        // fails, and the AT_REMOVEDIR below does not remove a link either.
        int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            alignas(8) char buffer[2048];
            // Entries go while the folder is read, so it is read again until a pass finds none.
            for (bool removed = true; removed;) {
                // Only an unlinked non-folder asks for another pass; a subfolder that cannot be
                // removed does not, so it cannot keep the loop running forever.
                removed = false;
                ::lseek(fd, 0, SEEK_SET);
                for (;;) {
                    long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    for (long at = 0; at < n;) {
                        auto* entry = reinterpret_cast<dirent64*>(buffer + at);
                        at += entry->d_reclen;
                        const char* child = entry->d_name;
                        if ((child[0] == '.' && child[1] == '\0') || (child[0] == '.' && child[1] == '.' && child[2] == '\0'))
                            continue;
                        if (entry->d_type == DT_DIR) {
                            // The handler starts at depth 4, so folders down to four levels below
                            // the top are emptied. A fifth level is skipped, which leaves its
                            // parents non-empty and therefore in place too.
                            if (depth > 0)
                                removeTree(fd, child, depth - 1);
                        } else if (::unlinkat(fd, child, 0) == 0) {
                            removed = true;
                        }
                    }
                }
            }
            ::close(fd);
        }
        ::unlinkat(parent, name, AT_REMOVEDIR);
    }

    // The signal being handled is blocked while this runs, so the raised one stays pending until
    // the handler returns; the default action then ends the process with that signal's own status.
    extern "C" void cleanUpAndDie(int signal)
    {
        for (auto& slot : slots) {
            if (!slot.used)
                continue;
            if (slot.kind == SignalCleanup::Kind::File)
                ::unlink(slot.path);
            else
                removeTree(AT_FDCWD, slot.path, 4);
        }
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }

    constexpr int cleanupSignals[] = { SIGPIPE, SIGINT, SIGTERM, SIGHUP };

    void install()
    {
        if (installed)
            return;
        installed = true;
        struct sigaction action { };
        action.sa_handler = cleanUpAndDie;
        sigemptyset(&action.sa_mask);
        // Blocking all four during the handler keeps a second signal from starting a nested
        // cleanup over the same slots.
        for (int signal : cleanupSignals)
            sigaddset(&action.sa_mask, signal);
        for (int signal : cleanupSignals) {
            struct sigaction previous { };
            // A signal the parent chose to ignore stays ignored (a closed pipe then shows as a
            // failed write, which ends the session cleanly).
            if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            sigaction(signal, &action, nullptr);
        }
    }

    bool olderThan(const struct stat& status, std::chrono::seconds age)
    {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        // Whole seconds are compared strictly: with an age of 1, a file changed at 100.9 counts as
        // older only from 102 on. A time in the future counts as young.
        return std::chrono::seconds(status.st_mtim.tv_sec) + age < std::chrono::duration_cast<std::chrono::seconds>(now);
    }

    // Whether nobody holds the file locked; false when it cannot be opened.
    bool unlocked(const std::filesystem::path& path)
    {
        // O_NONBLOCK keeps the open from waiting if the name turns out to be a pipe.
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        // The lock is only a probe and goes with the close. As flock belongs to the open file, a
        // lock this same process holds through another descriptor also makes it fail.
        bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    bool isTemporaryName(const std::string& name)
    {
        constexpr std::string_view marker = ".png.tmp-";
        std::size_t at = name.rfind(marker);
        // For "frame.png.tmp-a1B2c3" the marker is at 5, and 5 + 9 + 6 is the full length of 20. A
        // name with nothing before the marker is refused.
        return at != std::string::npos && at > 0 && name.size() == at + marker.size() + 6;
    }

}

SignalCleanup::Entry SignalCleanup::add(const std::filesystem::path& path, Kind kind)
{
    // Made absolute now, so that a later change of working directory cannot point the handler at
    // another place.
    std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::current_path() / path;
    const std::string& text = absolute.native();
    if (text.size() >= PATH_MAX)
        return none;
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i].used)
            continue;
        install();
        slots[i].kind = kind;
        std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
        slots[i].used = 1;
        return i;
    }
    return none;
}

void SignalCleanup::remove(Entry entry)
{
    // The range check makes remove(none) harmless. Call it once per entry: a freed slot is handed
    // out again, and a second call would unregister another path.
    if (entry >= 0 && entry < slotCount)
        slots[entry].used = 0;
}

SignalCleanup::Hold::Hold()
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : cleanupSignals)
        sigaddset(&held, signal);
    // Saving the previous mask lets holds nest: an inner one restores a mask in which the signals
    // are still blocked.
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

SignalCleanup::Hold::~Hold() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

int holdFolderOwner(const std::filesystem::path& folder)
{
    std::filesystem::path owner = folder / folderOwner;
    // O_EXCL makes this fail when an owner file already exists, so a folder never gets a second
    // owner this way.
    int fd = ::open(owner.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The close may overwrite errno, which the caller reads for its message.
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void sweepDeadFolders(const std::filesystem::path& parent, const std::string& prefix)
{
    std::error_code error;
    std::filesystem::directory_iterator it(parent, error);
    // A parent that cannot be read sets the error, and the loop ends without sweeping anything.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        struct stat folder { };
        // lstat judges the entry itself, so a link to a folder is passed over, as are other users'
        // folders in a shared temporary directory.
        if (::lstat(it->path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid())
            continue;
        // A folder without its owner file belongs to a session that is still making it, or to
        // a simulator that kept no owner file: neither is this one's to judge.
        std::filesystem::path owner = it->path() / folderOwner;
        struct stat lock { };
        bool dead
            = ::lstat(owner.c_str(), &lock) == 0 && S_ISREG(lock.st_mode) && olderThan(lock, std::chrono::seconds(1)) && unlocked(owner);
        if (dead) {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
}

void sweepDeadTemporaries(const std::filesystem::path& folder) { sweepUnheldFiles(folder, isTemporaryName); }

void sweepUnheldFiles(const std::filesystem::path& folder, bool (*ours)(const std::string& name))
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        // The callback sees the bare file name, without its folder.
        if (!ours(it->path().filename().string()))
            continue;
        struct stat status { };
        if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        if (olderThan(status, std::chrono::seconds(1)) && unlocked(it->path()))
            ::unlink(it->path().c_str());
    }
}

}
