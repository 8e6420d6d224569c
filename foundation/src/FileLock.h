#pragma once

// An exclusive lock between processes on a file that is replaced by renaming: the lock is held
// on a file of its own beside it (<folder>/.<name>.lock), from before the file is read until
// after the new one is renamed into place, so that two writers never read the same old file
// and one of them silently drops what the other wrote.
//
//     std::optional<FileLock> lock = FileLock::acquire(path);
//     if (!lock)
//         return false; // the folder is missing or cannot be written
//     read, change, write a temporary, rename it over path;
//     // the lock goes with the object
//
// The lock file is removed when the lock is let go, so nothing stays beside the file. A
// process that waited on a lock file removed meanwhile notices that it holds a lock on a
// file that is no longer there, and takes the new one instead. A writer killed while holding
// the lock leaves the lock file, which holds nobody up: the lock dies with the process.

#include <filesystem>
#include <optional>
#include <string>

namespace ns::plist {

class FileLock {
public:
    // Waits until the lock on `guarded` is free and takes it; nullopt when the lock file
    // cannot be made or locked.
    static std::optional<FileLock> acquire(const std::filesystem::path& guarded);

    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    FileLock(std::string path, int fd);

    std::string m_path;
    int m_fd { -1 };
};

}
