#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ns::plist {

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& guarded)
{
    std::string path = (guarded.parent_path() / ("." + guarded.filename().string() + ".lock")).string();
    for (;;) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            ::close(fd);
            return std::nullopt;
        }
        // The holder before us may have removed the file we waited on, and another process
        // may already hold a lock on the one made after it: the lock counts only if the file
        // locked is the one at the path now.
        struct stat held;
        struct stat current;
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &current) == 0 && held.st_dev == current.st_dev
            && held.st_ino == current.st_ino)
            return FileLock(std::move(path), fd);
        ::close(fd);
    }
}

FileLock::FileLock(std::string path, int fd)
    : m_path(std::move(path))
    , m_fd(fd)
{
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_fd(other.m_fd)
{
    other.m_fd = -1;
}

FileLock::~FileLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that nobody can lock the file between the two.
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

}
