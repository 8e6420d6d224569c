/*
 * Collects the paths a run reads and writes, then compares them all in one check that touches no
 * file's content. Inputs and outputs must be registered before check, which stops at the first
 * clash and describes it in the message. Each output is tested against the inputs by resolved path
 * and then by file identity, and against the earlier outputs by resolved path.
 */
#include "RunPaths.h"

#include <sys/stat.h>

#include <optional>
#include <set>

namespace sbsim {

namespace {

    std::filesystem::path resolved(const std::filesystem::path& path)
    {
        // Made absolute first, because weakly_canonical can leave a relative path relative when
        // its first part does not exist, and that would never match an absolute one. Errors fall
        // back to a purely textual clean-up instead of throwing.
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (error)
            return path.lexically_normal();
        std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
        return error ? absolute.lexically_normal() : canonical;
    }

    // The input file that is the same file as the path under another name (a hard link), if
    // any: names alone cannot tell, so an output that exists is compared with each file of
    // the input by identity.
    std::optional<std::filesystem::path> sameFileAmong(const std::filesystem::path& path, const std::filesystem::path& input)
    {
        struct stat output { };
        // An output that does not exist yet cannot share an inode with an input, so there is
        // nothing to compare.
        if (::stat(path.c_str(), &output) != 0 || !S_ISREG(output.st_mode))
            return std::nullopt;
        auto same = [&](const std::filesystem::path& candidate) {
            struct stat other { };
            // Inode numbers are unique only within one device, so both must match.
            return ::stat(candidate.c_str(), &other) == 0 && other.st_dev == output.st_dev && other.st_ino == output.st_ino;
        };
        if (same(input))
            return input;
        std::error_code error;
        // When the input is a plain file this sets the error and the loop is skipped; the
        // comparison above has already covered it.
        std::filesystem::recursive_directory_iterator it(input, error);
        for (int seen = 0; !error && it != std::filesystem::recursive_directory_iterator() && seen < 10000; it.increment(error), ++seen) {
            if (same(it->path()))
                return it->path();
        }
        return std::nullopt;
    }

}

bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    std::filesystem::path inner = resolved(path);
    std::filesystem::path outer = resolved(folder);
    auto i = inner.begin();
    // Compares whole parts, not text: /r/Preferences2 is not inside /r/Preferences, because the
    // last parts differ. Equal paths count as inside.
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        // A trailing separator shows as an empty last part.
        if (o->empty() && std::next(o) == outer.end())
            break;
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

void RunPaths::reads(const std::filesystem::path& path) { m_inputs.push_back(path); }

void RunPaths::readsRoot(const std::filesystem::path& root)
{
    reads(root / "Library" / "MobileSubstrate" / "DynamicLibraries");
    reads(root / "Library" / "Preferences");
}

void RunPaths::writes(std::string what, const std::filesystem::path& path) { m_outputs.emplace_back(std::move(what), path); }

void RunPaths::writesFrames(const Scenario& scenario, const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (auto& step : scenario.steps) {
        // A name used by two steps is registered once; otherwise check would report the frame as
        // clashing with itself.
        if (step.kind == StepKind::Frame && names.insert(step.text).second)
            writes("the frame " + step.text, folder / step.text);
    }
}

bool RunPaths::check(std::string& message) const
{
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        auto& [what, path] = m_outputs[i];
        for (auto& input : m_inputs) {
            if (liesInside(path, input)) {
                // Only chooses the wording, since liesInside is true for equal paths too.
                bool same = resolved(path) == resolved(input);
                message = what + " " + path.string() + (same ? " is " : " lies inside ") + input.string()
                    + ", which the run reads; name another place";
                return false;
            }
            if (auto file = sameFileAmong(path, input)) {
                message
                    = what + " " + path.string() + " is the same file as " + file->string() + ", which the run reads; name another place";
                return false;
            }
        }
        // Looking only at earlier outputs compares each pair once and never an output with itself.
        for (std::size_t j = 0; j < i; ++j) {
            auto& [otherWhat, other] = m_outputs[j];
            if (resolved(path) == resolved(other)) {
                message = otherWhat + " and " + what + " are one file, " + path.string() + "; name another place for one of them";
                return false;
            }
        }
    }
    return true;
}

}
