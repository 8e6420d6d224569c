/*
 * Judges from the bytes of a property list whether a filter applies to a process. evaluateFilter
 * turns away bytes with a known hazard, parses the rest, and has checkKey test the Bundles,
 * Executables and Classes arrays of the Filter dictionary. Entries within one array are
 * alternatives, while the arrays that are present must all match. A defect gives Malformed with a
 * reason, which is kept apart from a sound filter that does not match.
 */
#include <foundation/PropertyListPrecheck.h>
#include <substrate/Loader.h>

#include <plist/plist.h>

#include <cstdint>
#include <memory>

namespace substrate {

namespace {

    using PlistPtr = std::unique_ptr<void, decltype(&plist_free)>;

    // A missing key leaves these defaults, so it counts neither as a condition nor as a defect. A
    // non-empty malformed outweighs the other two fields.
    struct KeyCheck {
        bool present { false };
        bool matched { false };
        std::string malformed;
    };

    KeyCheck checkKey(plist_t filter, const char* key, const std::function<bool(const std::string&)>& matches)
    {
        KeyCheck check;
        plist_t entries = plist_dict_get_item(filter, key);
        if (!entries)
            return check;
        check.present = true;
        if (plist_get_node_type(entries) != PLIST_ARRAY) {
            check.malformed = std::string(key) + " is not an array";
            return check;
        }
        uint32_t count = plist_array_get_size(entries);
        // The loop goes on after a match, so a later entry of the wrong type still makes the
        // filter malformed. An empty array leaves matched false: the key is present and cannot
        // match.
        for (uint32_t i = 0; i < count; ++i) {
            plist_t entry = plist_array_get_item(entries, i);
            if (plist_get_node_type(entry) != PLIST_STRING) {
                check.malformed = std::string(key) + " holds an entry that is not a string";
                return check;
            }
            // The pointer form takes a string with a NUL inside, where the copying form asserts.
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(entry, &length);
            std::string value = text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
            if (!check.matched && matches(value))
                check.matched = true;
        }
        return check;
    }

}

FilterResult evaluateFilter(std::string_view bytes, const ProcessIdentity& process)
{
    // The parser takes a 32-bit length, so a larger size would be cut short by the cast below.
    if (bytes.empty() || bytes.size() > UINT32_MAX)
        return { FilterVerdict::Malformed, "the plist is empty or too large" };
    // What the plist library cannot be trusted with never reaches it, so that such a filter
    // is one that cannot be judged rather than the end of the process.
    if (ns::plist::Hazard hazard = ns::plist::findHazard(bytes.data(), bytes.size()); hazard != ns::plist::Hazard::None)
        return { FilterVerdict::Malformed, std::string("the property list holds ") + ns::plist::describe(hazard) };
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    // The root owns the whole tree. The nodes that filter and checkKey use are borrowed from it
    // and must not be freed on their own.
    PlistPtr root(parsed, &plist_free);
    if (!root)
        return { FilterVerdict::Malformed, "the file is not a property list" };
    if (plist_get_node_type(root.get()) != PLIST_DICT)
        return { FilterVerdict::Malformed, "the property list is not a dictionary" };
    plist_t filter = plist_dict_get_item(root.get(), "Filter");
    if (!filter)
        return { FilterVerdict::Malformed, "the property list has no Filter" };
    if (plist_get_node_type(filter) != PLIST_DICT)
        return { FilterVerdict::Malformed, "Filter is not a dictionary" };

    // Without a hasClass callback no class is found, so a filter that lists Classes does not
    // match.
    auto hasClass = [&](const std::string& name) { return process.hasClass && process.hasClass(name); };
    // All three keys are checked before a verdict is drawn, so a malformed Classes is reported
    // even when Bundles already fails to match.
    KeyCheck checks[] = {
        checkKey(filter, "Bundles", [&](const std::string& v) { return v == process.bundleIdentifier; }),
        checkKey(filter, "Executables", [&](const std::string& v) { return v == process.executableName; }),
        checkKey(filter, "Classes", hasClass),
    };
    bool anyPresent = false;
    bool allMatched = true;
    for (auto& check : checks) {
        if (!check.malformed.empty())
            return { FilterVerdict::Malformed, check.malformed };
        if (check.present) {
            anyPresent = true;
            // With Bundles matched and Executables present but unmatched, this goes from true to
            // false and the verdict is DoesNotMatch. An absent key leaves it as it was.
            allMatched = allMatched && check.matched;
        }
    }
    if (!anyPresent)
        return { FilterVerdict::Malformed, "Filter names no Bundles, Executables or Classes" };
    return { allMatched ? FilterVerdict::Matches : FilterVerdict::DoesNotMatch, {} };
}

}
