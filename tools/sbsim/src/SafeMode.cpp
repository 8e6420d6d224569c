#include "SafeMode.h"

#include "SignalCleanup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace sbsim {

namespace {

    // Files of their own names directly in the root, so that a root without its Library
    // folders still gets them and no folder is made on the session's behalf. The bare name is
    // the marker of older simulators and of a hand-made safe mode; it counts as stale too.
    constexpr const char* markerPrefix = ".sbsim-extensions-loaded";
    constexpr const char* temporaryPrefix = ".sbsim-marker-in-making-";

    bool writeAll(int fd, const std::string& text)
    {
        if (::ftruncate(fd, 0) != 0)
            return false;
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return ::fsync(fd) == 0;
    }

    std::string readSmall(int fd)
    {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while (text.size() < 64 * 1024 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

}

SafeMode::SafeMode(const std::filesystem::path& root)
    : m_root(root)
{
}

SafeMode::~SafeMode() { removeMarker(); }

std::vector<SafeMode::Stale> SafeMode::staleMarkers() const
{
    std::vector<Stale> stale;
    std::error_code error;
    std::filesystem::directory_iterator it(m_root, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.rfind(markerPrefix, 0) != 0 || it->path() == m_own)
            continue;
        // Not following links and not blocking: a marker is a plain file, and anything else in
        // its place counts as stale without being opened.
        int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                stale.push_back({ it->path(), {} });
            continue;
        }
        // A session that is alive holds its marker's lock.
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        std::string libraries = readSmall(fd);
        ::close(fd);
        // A session that ended between listing and opening removed its marker; one that is
        // gone is not stale.
        std::error_code gone;
        if (!std::filesystem::exists(std::filesystem::symlink_status(it->path(), gone)))
            continue;
        stale.push_back({ it->path(), libraries });
    }
    return stale;
}

bool SafeMode::writeMarker(std::string* reason)
{
    if (m_fd >= 0)
        return true;
    auto fail = [reason](int error) {
        if (reason)
            *reason = std::strerror(error);
        return false;
    };
    // Made and locked under a name nobody reads, then renamed into place: a marker is never
    // seen unlocked while its session lives. A signal that would end the session meanwhile
    // waits until the marker is registered for removal, so that it cannot leave a marker behind
    // that puts the next start in safe mode for a session that loaded nothing.
    SignalCleanup::Hold hold;
    std::string suffix = std::to_string(::getpid());
    std::filesystem::path temporary = m_root / (temporaryPrefix + suffix);
    std::filesystem::path marker = m_root / (std::string(markerPrefix) + "-" + suffix);
    int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fsync(fd) != 0 || ::rename(temporary.c_str(), marker.c_str()) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(error);
    }
    m_fd = fd;
    m_own = marker;
    m_cleanup = SignalCleanup::add(marker, SignalCleanup::Kind::File);
    return true;
}

void SafeMode::noteLibrary(const std::filesystem::path& library)
{
    if (m_fd < 0)
        return;
    m_libraries += library.filename().string() + "\n";
    writeAll(m_fd, m_libraries);
}

bool SafeMode::removeMarker()
{
    if (m_fd < 0)
        return true;
    SignalCleanup::remove(m_cleanup);
    m_cleanup = SignalCleanup::none;
    bool removed = ::unlink(m_own.c_str()) == 0 || errno == ENOENT;
    ::close(m_fd);
    m_fd = -1;
    m_own.clear();
    return removed;
}

void SafeMode::sweepUnfinished() const
{
    sweepUnheldFiles(m_root, [](const std::string& name) { return name.rfind(temporaryPrefix, 0) == 0; });
}

bool SafeMode::clearStale() const
{
    bool cleared = true;
    for (auto& stale : staleMarkers()) {
        std::error_code error;
        std::filesystem::remove(stale.marker, error);
        cleared = cleared && !error;
    }
    return cleared;
}

bool SafeMode::clear(const std::vector<Stale>& seen) const
{
    bool cleared = true;
    for (auto& stale : staleMarkers()) {
        bool wasSeen = false;
        for (auto& marker : seen)
            wasSeen = wasSeen || marker.marker == stale.marker;
        if (!wasSeen)
            continue;
        std::error_code error;
        std::filesystem::remove(stale.marker, error);
        cleared = cleared && !error;
    }
    return cleared;
}

std::string SafeMode::explanation(const std::vector<Stale>& stale)
{
    std::string libraries;
    for (auto& marker : stale) {
        std::string text = marker.libraries;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string name = text.substr(start, end - start);
            if (!name.empty() && libraries.find(name) == std::string::npos)
                libraries += (libraries.empty() ? "" : ", ") + name;
            start = end + 1;
        }
    }
    return "safe mode: a run ended with extensions loaded" + (libraries.empty() ? std::string() : " (" + libraries + ")")
        + ", so none is loaded (sbsim run --clear-safe-mode clears it)";
}

}
