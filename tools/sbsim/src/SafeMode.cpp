#include "SafeMode.h"

#include <fcntl.h>
#include <unistd.h>

namespace sbsim {

namespace {

    // A file of its own name directly in the root, so that a root without its Library folders
    // still gets one and no folder is made on the run's behalf.
    constexpr const char* markerName = ".sbsim-extensions-loaded";

}

SafeMode::SafeMode(const std::filesystem::path& root)
    : m_marker(root / markerName)
{
}

bool SafeMode::markerPresent() const
{
    std::error_code error;
    return std::filesystem::symlink_status(m_marker, error).type() != std::filesystem::file_type::not_found && !error;
}

bool SafeMode::writeMarker() const
{
    // An empty file: its presence is the whole message, so it can never be half-written. It is
    // synced so that a crash straight after loading still finds it.
    int fd = ::open(m_marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool SafeMode::removeMarker() const
{
    std::error_code error;
    std::filesystem::remove(m_marker, error);
    return !markerPresent();
}

}
