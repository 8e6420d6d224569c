#include "Session.h"

#include <cerrno>
#include <cstring>

namespace sbsim {

bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error) && !error)
        return true;
    // equivalent() fails when neither file exists yet, so an output still to be made is compared
    // by its resolved path instead.
    std::error_code ea;
    std::error_code eb;
    auto left = std::filesystem::weakly_canonical(a, ea);
    auto right = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && left == right;
}

bool makeOutputFolder(const std::filesystem::path& folder, std::string& message)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        message = "cannot make the folder " + folder.string() + ": " + error.message();
        return false;
    }
    return true;
}

Session::Session(std::string command, std::filesystem::path root, std::filesystem::path state, std::ostream& err)
    : m_command(std::move(command))
    , m_root(std::move(root))
    , m_state(state.empty() ? m_root : std::move(state))
    , m_err(err)
    , m_safeMode(m_state)
{
}

bool Session::checkRoot(std::string& message) const
{
    // A root without the loader's folder is a mistyped --root, not a phone without extensions:
    // the session would quietly load nothing.
    if (isSimulatorRoot(m_root))
        return true;
    message = m_command + ": " + notARootMessage(m_root);
    return false;
}

void Session::prepare(SimulatorOptions& options)
{
    options.root = m_root;
    options.state = m_state;
    if (m_state != m_root) {
        // A person's state folder is made on first use, private to them as their other state
        // is; a root is never made on anyone's behalf.
        std::error_code error;
        if (std::filesystem::create_directories(m_state, error))
            std::filesystem::permissions(m_state, std::filesystem::perms::owner_all, error);
    }
    m_safeMode.sweepUnfinished();
    m_stale = m_safeMode.staleMarkers();
    m_safe = !m_stale.empty();
    options.safeMode = m_safe;
    if (m_safe) {
        m_err << m_command << ": " << SafeMode::explanation(m_stale) << '\n';
        return;
    }
    options.beforeLoading = [this] {
        // Without its marker the session still loads, but a crash of it would go unnoticed by
        // the next start: the person is told so rather than left to believe otherwise.
        std::string reason;
        if (!m_safeMode.writeMarker(&reason))
            m_err << m_command << ": cannot write the safe-mode marker in " << m_state.string() << ": " << reason
                  << "; a crash of this run will not put the next one in safe mode\n";
    };
    options.loading = [this](const std::filesystem::path& library) { m_safeMode.noteLibrary(library); };
}

int Session::finish(bool played)
{
    // The session ended without dying, whether or not every step ran: its marker goes.
    m_safeMode.removeMarker();
    if (!m_safe)
        return ExitSuccess;
    if (played)
        m_safeMode.clear(m_stale);
    return ExitSafeMode;
}

bool TraceOutput::open(
    const std::string& path, std::ostream& standardOutput, const std::vector<std::filesystem::path>& inputs, std::string& message)
{
    if (path == "-") {
        m_stream = &standardOutput;
        return true;
    }
    for (auto& input : inputs) {
        if (samePlace(path, input)) {
            message = "the trace " + path + " is also an input; name another file";
            return false;
        }
    }
    errno = 0;
    m_file.open(path, std::ios::binary | std::ios::trunc);
    if (!m_file) {
        message = "cannot write the trace to " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

}
