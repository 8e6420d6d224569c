/*
 * Turns a scenario written as JSON into a Scenario value, or into a single refusal that names a
 * place and says what was expected there. readScenarioFile opens the file and bounds its size,
 * parseScenario parses the text while watching for repeated keys, and Reader then walks the parsed
 * tree and copies it out field by field. A refusal travels as a thrown Invalid, so the first one
 * found ends the reading, and parseScenario turns it into a ScenarioError. Order matters in
 * Reader: the applications come before whatever names one, and the steps are read in sequence
 * against a running clock.
 */
#include "Scenario.h"

#include "RemoteLogSetting.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace sbsim {

using nlohmann::json;

namespace {

    // Thrown inside the reader only; parseScenario catches it and returns a ScenarioError, so
    // no exception leaves the parser.
    struct Invalid {
        // A JSON pointer such as /steps/0/at. It is empty when the document as a whole is refused,
        // which readScenarioFile shows as "/".
        std::string pointer;
        // A phrase that reads on from "expected ", since readScenarioFile puts that word in front
        // of it; a full sentence would not fit.
        std::string expected;
    };

    // A JSON pointer separates its parts with "/", so a key that holds one must be escaped, and so
    // must "~", the escape sign itself: "a/b~c" becomes "a~1b~0c". Each character of the input is
    // looked at once, so the "~" of an added "~1" is not escaped again.
    std::string escapePointerToken(const std::string& token)
    {
        std::string out;
        for (char c : token) {
            if (c == '~')
                out += "~0";
            else if (c == '/')
                out += "~1";
            else
                out += c;
        }
        return out;
    }

    // Serves one document and one call of read(): it keeps a reference to the tree, which must
    // outlive it, and gathers the known bundle identifiers as it goes.
    class Reader {
    public:
        explicit Reader(const json& root)
            : m_root(root)
        {
        }

        // Fields are read in the order below, not in the order of the document, so with several
        // mistakes the one reported is the first in this order. An optional field that is absent
        // leaves the member as Scenario initialises it.
        Scenario read()
        {
            Scenario s;
            requireObject(m_root, "");
            allowOnly(m_root, "", { "screen", "defaults", "apps", "switcher", "frontMost", "nowPlaying", "remoteLog", "steps" });
            if (auto* screen = find(m_root, "screen"))
                s.screen = readScreen(*screen, "/screen");
            if (auto* apps = find(m_root, "apps"))
                s.apps = readApps(*apps, "/apps");
            // knownApp looks identifiers up in this set, so it must be full before the switcher,
            // frontMost, nowPlaying and the steps are read; otherwise each identifier in them
            // would be refused as not installed.
            for (auto& app : s.apps)
                m_known.insert(app.bundleID);
            if (auto* defaults = find(m_root, "defaults"))
                s.defaults = readDefaults(*defaults, "/defaults");
            if (auto* switcher = find(m_root, "switcher"))
                s.switcher = readSwitcher(*switcher, "/switcher");
            if (auto* front = find(m_root, "frontMost"))
                s.frontMost = readOptionalApp(*front, "/frontMost");
            if (auto* playing = find(m_root, "nowPlaying"))
                s.nowPlaying = readOptionalApp(*playing, "/nowPlaying");
            if (auto* remote = find(m_root, "remoteLog"))
                s.remoteLog = readLoopback(*remote, "/remoteLog");
            // The one field the document must have. An empty array satisfies it.
            auto* steps = find(m_root, "steps");
            if (!steps)
                throw Invalid { "/steps", "an array of steps (the field is required)" };
            s.steps = readSteps(*steps, "/steps");
            return s;
        }

    private:
        // Returns null only when the key is absent. A key that is present with a JSON null gives a
        // pointer to that null, and readOptionalApp and the swipe's "gesture" rely on the
        // difference. The pointer leads into the parsed tree and is not a copy.
        static const json* find(const json& object, const char* key)
        {
            auto it = object.find(key);
            return it == object.end() ? nullptr : &*it;
        }

        static void requireObject(const json& value, const std::string& at)
        {
            if (!value.is_object())
                throw Invalid { at, "an object" };
        }

        // Refuses a field nobody reads, so that a misspelt name is reported with the list of known
        // ones instead of being dropped without a word.
        static void allowOnly(const json& object, const std::string& at, const std::vector<std::string_view>& keys)
        {
            for (auto it = object.begin(); it != object.end(); ++it) {
                bool known = false;
                for (std::string_view key : keys)
                    known = known || it.key() == key;
                if (!known) {
                    std::string list;
                    for (std::string_view key : keys)
                        list += (list.empty() ? "" : ", ") + std::string(key);
                    throw Invalid { at + "/" + escapePointerToken(it.key()), "no field of this name (known fields: " + list + ")" };
                }
            }
        }

        // Integers are accepted as well and converted to double. Both bounds are inclusive, and
        // `what` only explains the value in the refusal.
        static double number(const json& value, const std::string& at, double low, double high, const char* what)
        {
            if (!value.is_number())
                throw Invalid { at, std::string("a number (") + what + ")" };
            double v = value.get<double>();
            // The test for finite values stands by itself because a NaN compares false with both
            // bounds and would pass them.
            if (!std::isfinite(v) || v < low || v > high) {
                // A stream prints large bounds in short form, 1e+06 for a million, where
                // std::to_string would write out some three hundred digits for 1e300.
                std::ostringstream range;
                range << "a number from " << low << " to " << high << " (" << what << ")";
                throw Invalid { at, range.str() };
            }
            return v;
        }

        // The range in number() includes its lower end, so 0 gets through there and is turned away
        // here. A negative value is already refused by number(), with the message that gives the
        // range.
        static double positive(const json& value, const std::string& at, double high, const char* what)
        {
            double v = number(value, at, 0, high, what);
            if (v <= 0)
                throw Invalid { at, std::string("a number greater than 0 (") + what + ")" };
            return v;
        }

        // Takes only what the parser stored as an integer: 3 passes, while 3.0 is a floating point
        // value and is refused even though it is whole.
        static std::int64_t integer(const json& value, const std::string& at, std::int64_t low, std::int64_t high, const char* what)
        {
            // The parser keeps non-negative integers as unsigned 64-bit values. One above
            // INT64_MAX would turn negative when read as signed, 9223372036854775808 becoming the
            // lowest int64, so it is refused before the conversion.
            if (!value.is_number_integer()
                || (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
                throw Invalid { at, std::string("an integer (") + what + ")" };
            }
            std::int64_t v = value.get<std::int64_t>();
            if (v < low || v > high)
                throw Invalid { at, "an integer from " + std::to_string(low) + " to " + std::to_string(high) + " (" + what + ")" };
            return v;
        }

        static bool boolean(const json& value, const std::string& at, const char* what)
        {
            if (!value.is_boolean())
                throw Invalid { at, std::string("true or false (") + what + ")" };
            return value.get<bool>();
        }

        static std::string string(const json& value, const std::string& at, const char* what)
        {
            if (!value.is_string())
                throw Invalid { at, std::string("a string (") + what + ")" };
            std::string text = value.get<std::string>();
            refuseZero(text, at, what);
            return text;
        }

        // A replay listens for the remote log itself, on this machine only: a receiver
        // elsewhere would send the extension's lines off the machine and leave the run deaf,
        // and 0.0.0.0 reaches whichever run listens on 127.0.0.1.
        static bool isLoopback(const std::string& text)
        {
            in_addr parsed {};
            return ::inet_pton(AF_INET, text.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
        }

        static std::string readLoopback(const json& value, const std::string& at)
        {
            std::string text = readIPv4(value, at);
            if (!isLoopback(text))
                throw Invalid { at, "a loopback IPv4 address (127.0.0.0/8), such as 127.0.0.1 (\"" + text + "\" is not one)" };
            return text;
        }

        // A U+0000 would cut the string wherever it meets C text (a suite name, a bundle
        // identifier), so that two different strings would become one.
        static void refuseZero(const std::string& text, const std::string& at, const char* what)
        {
            // Searches the whole length of the std::string; a C string function would stop at the
            // very byte looked for.
            if (text.find('\0') != std::string::npos)
                throw Invalid { at, std::string("a string without U+0000 (") + what + ")" };
        }

        // Fields left out keep the defaults of ScreenSettings, and the check of the total pixels
        // uses those defaults too, so a document that gives only a scale is still held to the
        // limit.
        ScreenSettings readScreen(const json& value, const std::string& at)
        {
            requireObject(value, at);
            allowOnly(value, at, { "width", "height", "scale", "safeAreaTop", "orientation", "reduceMotion", "voiceOver", "appearance" });
            ScreenSettings screen;
            if (auto* v = find(value, "width"))
                screen.width = positive(*v, at + "/width", largestScreenSide, "points");
            if (auto* v = find(value, "height"))
                screen.height = positive(*v, at + "/height", largestScreenSide, "points");
            if (auto* v = find(value, "scale"))
                screen.scale = positive(*v, at + "/scale", largestScale, "pixels per point");
            // Must come after the height, which is its upper bound: the document's own height if
            // given, the default otherwise.
            if (auto* v = find(value, "safeAreaTop"))
                screen.safeAreaTop = number(*v, at + "/safeAreaTop", 0, screen.height, "points, at most the screen's height");
            if (auto* v = find(value, "orientation"))
                screen.orientation = integer(*v, at + "/orientation", 0, 4, "an interface orientation");
            if (auto* v = find(value, "reduceMotion"))
                screen.reduceMotion = boolean(*v, at + "/reduceMotion", "whether reduce motion is on");
            if (auto* v = find(value, "voiceOver"))
                screen.voiceOver = boolean(*v, at + "/voiceOver", "whether the screen reader is on");
            // A side may reach 4096 points and the scale 4, but not both at once: the frame
            // would need gigabytes.
            if (screen.width * screen.height * screen.scale * screen.scale > largestScreenPixels) {
                // The casts print the count in full: 4096 by 4096 at scale 4 gives 268435456,
                // where the stream would show a double as 2.68435e+08. Each factor was bounded
                // above, so the product fits.
                std::ostringstream bound;
                bound << "a screen of at most " << static_cast<long long>(largestScreenPixels)
                      << " pixels, width times height times the scale squared (this one has "
                      << static_cast<long long>(screen.width * screen.height * screen.scale * screen.scale) << ")";
                throw Invalid { at, bound.str() };
            }
            if (auto* v = find(value, "appearance"))
                screen.dark = readAppearance(*v, at + "/appearance");
            return screen;
        }

        // Accepts exactly "#" and six hex digits in either case; the short form #RGB and names
        // give nullopt, which the caller turns into a refusal. "#1E90ff" gives 30, 144 and 255,
        // the first from 1 * 16 + 14.
        static std::optional<RGB> parseColor(const std::string& text)
        {
            if (text.size() != 7 || text[0] != '#')
                return std::nullopt;
            RGB rgb;
            std::uint8_t* parts[] = { &rgb.r, &rgb.g, &rgb.b };
            for (int i = 0; i < 3; ++i) {
                int value = 0;
                for (int j = 0; j < 2; ++j) {
                    // Colour i has its two digits at 1 + 2i and the place after it, past the "#":
                    // red at 1 and 2, green at 3 and 4, blue at 5 and 6. The length check above
                    // keeps these indices in range.
                    char c = text[1 + i * 2 + j];
                    int digit = (c >= '0' && c <= '9') ? c - '0'
                        : (c >= 'a' && c <= 'f')       ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')       ? c - 'A' + 10
                                                       : -1;
                    if (digit < 0)
                        return std::nullopt;
                    value = value * 16 + digit;
                }
                *parts[i] = static_cast<std::uint8_t>(value);
            }
            return rgb;
        }

        // "light" or "dark"; true for dark.
        static bool readAppearance(const json& value, const std::string& at)
        {
            std::string appearance = string(value, at, "\"light\" or \"dark\"");
            if (appearance != "light" && appearance != "dark")
                throw Invalid { at, "\"light\" or \"dark\"" };
            return appearance == "dark";
        }

        // The bundle identifier and the name are required, the colour and the appearance are not.
        // An empty name passes, an empty identifier does not, since other fields refer to
        // applications by it.
        std::vector<AppInfo> readApps(const json& value, const std::string& at)
        {
            if (!value.is_array())
                throw Invalid { at, "an array of applications" };
            std::vector<AppInfo> apps;
            // Kept apart from m_known, which read() fills only after this whole array has been
            // accepted. Identifiers are compared exactly, so two that differ in case count as two
            // applications.
            std::set<std::string> seen;
            for (std::size_t i = 0; i < value.size(); ++i) {
                std::string here = at + "/" + std::to_string(i);
                const json& entry = value[i];
                requireObject(entry, here);
                allowOnly(entry, here, { "bundleID", "name", "color", "appearance" });
                AppInfo app;
                auto* id = find(entry, "bundleID");
                if (!id)
                    throw Invalid { here + "/bundleID", "a string (the application's bundle identifier; the field is required)" };
                app.bundleID = string(*id, here + "/bundleID", "a bundle identifier");
                if (app.bundleID.empty())
                    throw Invalid { here + "/bundleID", "a non-empty bundle identifier" };
                if (!seen.insert(app.bundleID).second)
                    throw Invalid { here + "/bundleID", "a bundle identifier not used by an earlier application" };
                auto* name = find(entry, "name");
                if (!name)
                    throw Invalid { here + "/name", "a string (the application's name; the field is required)" };
                app.name = string(*name, here + "/name", "a display name");
                if (auto* color = find(entry, "color")) {
                    std::string text = string(*color, here + "/color", "a colour #RRGGBB");
                    // A colour that does not parse leaves app.color empty, just as a missing one
                    // does, so it has to be refused here or the mistake would go unnoticed.
                    app.color = parseColor(text);
                    if (!app.color)
                        throw Invalid { here + "/color", "a colour #RRGGBB" };
                }
                if (auto* appearance = find(entry, "appearance"))
                    app.dark = readAppearance(*appearance, here + "/appearance");
                apps.push_back(std::move(app));
            }
            return apps;
        }

        // Reads an object of suites, each an object of keys with plain values. The type of a value
        // in the document decides the type it is stored with; null, arrays and nested objects are
        // refused.
        std::map<std::string, PreferenceSuite> readDefaults(const json& value, const std::string& at)
        {
            requireObject(value, at);
            std::map<std::string, PreferenceSuite> suites;
            for (auto it = value.begin(); it != value.end(); ++it) {
                std::string here = at + "/" + escapePointerToken(it.key());
                // The pointer names the object, as a key with U+0000 cannot be shown as one.
                refuseZero(it.key(), at, "suite names");
                // "." and ".." are named one by one because they contain no slash and yet stand
                // for folders, not files.
                if (it.key().empty() || it.key().find('/') != std::string::npos || it.key() == "." || it.key() == "..")
                    throw Invalid { here, "a suite name that is a plain file name" };
                requireObject(*it, here);
                PreferenceSuite suite;
                for (auto kv = it->begin(); kv != it->end(); ++kv) {
                    std::string key = here + "/" + escapePointerToken(kv.key());
                    refuseZero(kv.key(), here, "preference keys");
                    const json& v = *kv;
                    // The order of the tests decides the stored type. is_number() is also true for
                    // integers, so they are tested first: 1 is kept as an int64 and 1.0 as a
                    // double. An integer above INT64_MAX fails the second test and is kept as a
                    // double, with the loss of precision that brings.
                    if (v.is_boolean())
                        suite[kv.key()] = v.get<bool>();
                    else if (v.is_number_integer()
                        && !(v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
                        suite[kv.key()] = v.get<std::int64_t>();
                    else if (v.is_number())
                        suite[kv.key()] = number(v, key, -1e300, 1e300, "a preference value");
                    else if (v.is_string())
                        suite[kv.key()] = string(v, key, "a preference value");
                    else
                        throw Invalid { key, "true, false, a number or a string" };
                }
                // The extension reads its receiver from here: a dotted address must be one of
                // this machine's, as for /remoteLog. Anything else makes the extension fall
                // back to 127.0.0.1.
                if (it.key() == remoteLogSuite) {
                    auto host = suite.find(remoteLogKey);
                    in_addr parsed {};
                    if (host != suite.end() && std::holds_alternative<std::string>(host->second)) {
                        const std::string& text = std::get<std::string>(host->second);
                        if (::inet_pton(AF_INET, text.c_str(), &parsed) == 1 && !isLoopback(text))
                            throw Invalid { here + "/" + remoteLogKey,
                                "a loopback IPv4 address (127.0.0.0/8) for the remote log (\"" + text + "\" is not one)" };
                    }
                }
                // The name cannot be in the map already, since parseRefusingDuplicates has turned
                // away a document that gives it twice.
                suites.emplace(it.key(), std::move(suite));
            }
            return suites;
        }

        // Works only once read() has filled m_known. A "delete" step does not take its application
        // out of that set, so later steps may still name it.
        std::string knownApp(const json& value, const std::string& at)
        {
            std::string id = string(value, at, "a bundle identifier");
            if (!m_known.count(id))
                throw Invalid { at, "the bundle identifier of an application in /apps (\"" + id + "\" is not installed)" };
            return id;
        }

        // A JSON null is the way to say "no application" and gives an empty optional; an empty
        // string does not mean that and is refused by knownApp.
        std::optional<std::string> readOptionalApp(const json& value, const std::string& at)
        {
            if (value.is_null())
                return std::nullopt;
            return knownApp(value, at);
        }

        // The outer array holds layouts and each inner one the identifiers in their order. Empty
        // arrays are accepted at both levels, and one application may appear more than once. A
        // refusal points at the single item, such as /switcher/1/0.
        std::vector<std::vector<std::string>> readSwitcher(const json& value, const std::string& at)
        {
            if (!value.is_array())
                throw Invalid { at, "an array of layouts" };
            std::vector<std::vector<std::string>> layouts;
            for (std::size_t i = 0; i < value.size(); ++i) {
                std::string here = at + "/" + std::to_string(i);
                if (!value[i].is_array())
                    throw Invalid { here, "an array of bundle identifiers (one layout)" };
                std::vector<std::string> items;
                for (std::size_t j = 0; j < value[i].size(); ++j)
                    items.push_back(knownApp(value[i][j], here + "/" + std::to_string(j)));
                layouts.push_back(std::move(items));
            }
            return layouts;
        }

        // Scans the text by hand for four decimal octets joined by dots, with nothing before,
        // between or after them, and returns it unchanged.
        static std::string readIPv4(const json& value, const std::string& at)
        {
            std::string text = string(value, at, "an IPv4 address");
            int parts = 0;
            std::size_t i = 0;
            // The bound includes the end of the text, so that an empty text, or one that stops
            // after a dot such as "127.0.", enters the loop once more and is refused for an octet
            // without digits.
            while (i <= text.size()) {
                std::size_t start = i;
                int octet = 0;
                // Stops after three digits, which keeps the octet at 999 or less, far from
                // overflow. In "1270.0.0.1" it stops after 127, and the "0" that follows is
                // refused below for not being a dot.
                while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3)
                    octet = octet * 10 + (text[i++] - '0');
                // A single "0" is a valid octet but "01" is not: some address parsers read a
                // leading zero as octal, so that 010 would mean 8 to them.
                if (i == start || octet > 255 || (i - start > 1 && text[start] == '0'))
                    throw Invalid { at, "an IPv4 address in dotted form, such as 127.0.0.1" };
                ++parts;
                if (i == text.size())
                    break;
                // A character after the fourth octet is refused even if it is a dot, so
                // "1.2.3.4.5" ends here.
                if (text[i] != '.' || parts == 4)
                    throw Invalid { at, "an IPv4 address in dotted form, such as 127.0.0.1" };
                ++i;
            }
            if (parts != 4)
                throw Invalid { at, "an IPv4 address in dotted form, such as 127.0.0.1" };
            return text;
        }

        std::vector<Step> readSteps(const json& value, const std::string& at)
        {
            if (!value.is_array())
                throw Invalid { at, "an array of steps" };
            std::vector<Step> steps;
            // The scenario's clock in seconds. readStep takes it by reference and moves it, so
            // each step is checked against the time its predecessors have reached.
            double now = 0;
            for (std::size_t i = 0; i < value.size(); ++i)
                steps.push_back(readStep(value[i], at + "/" + std::to_string(i), now));
            return steps;
        }

        // Upper limit of the clock in seconds. It bounds an "at", a single advance and the sum
        // that the advances build up.
        static constexpr double longestScenario = 1e6;

        // "a, b or c", for a refusal that lists what would have been accepted.
        template<typename Names> static std::string oneOf(const Names& names)
        {
            std::string list;
            // Counts the names still to come, which picks the separator. With begin, update and
            // end it is 2 after the first (a comma), 1 after the second (" or ") and 0 after the
            // last (nothing). std::size takes both the vector of actions and the plain array of
            // stages.
            std::size_t left = std::size(names);
            for (const auto& item : names) {
                list += item.name;
                --left;
                list += left > 1 ? ", " : left == 1 ? " or " : "";
            }
            return list;
        }

        // What a step's reader is given: the step object, and the action's own value with the
        // places of both, for refusals.
        struct StepInput {
            // The members are references to the parsed tree and to strings that live in readStep,
            // so a reader must not keep a StepInput beyond its call.
            const json& step;
            const std::string& at;
            const json& value;
            const std::string& here;
        };

        // One row of the table that drives readStep: the key that selects the action, the kind it
        // gives the step, and the function that reads its value.
        struct Action {
            const char* name;
            StepKind kind;
            // The fields a step of this action may carry besides the action itself and "at".
            std::vector<std::string_view> fields;
            // A plain function pointer, so the lambdas in the table cannot capture anything and
            // get the Reader as an argument. The clock is handed to each of them, but only
            // "advance" moves it.
            void (*read)(Reader&, const StepInput&, Step&, double& now);
        };

        // Every action a step may hold, with its reader; the order is the one a refusal lists.
        static const std::vector<Action>& actions()
        {
            // Built on the first call and unchanged afterwards, which is why readStep may hold a
            // pointer to a row. A new action needs a row here; the refusals and the check for
            // unknown fields follow from it.
            static const std::vector<Action> table = {
                { "swipe", StepKind::Swipe, { "x", "y", "phase", "peakSpeed", "gesture" },
                    [](Reader& r, const StepInput& in, Step& step, double&) { r.readSwipe(in, step); } },
                { "launch", StepKind::Launch, {},
                    [](Reader& r, const StepInput& in, Step& step, double&) { step.bundleID = r.knownApp(in.value, in.here); } },
                { "home", StepKind::Home, {},
                    [](Reader&, const StepInput& in, Step&, double&) {
                        // The action has no value of its own, so the key carries true. A false is
                        // refused, as it would look like a step that does nothing and still be
                        // one.
                        if (!in.value.is_boolean() || !in.value.get<bool>())
                            throw Invalid { in.here, "true" };
                    } },
                { "play", StepKind::Play, {},
                    [](Reader& r, const StepInput& in, Step& step, double&) { step.bundleID = r.readOptionalApp(in.value, in.here); } },
                { "delete", StepKind::Delete, {},
                    [](Reader& r, const StepInput& in, Step& step, double&) { step.bundleID = r.knownApp(in.value, in.here); } },
                { "orientation", StepKind::Orientation, {},
                    [](Reader&, const StepInput& in, Step& step, double&) {
                        step.orientation = integer(in.value, in.here, 0, 4, "an interface orientation");
                    } },
                { "post", StepKind::Post, {},
                    [](Reader&, const StepInput& in, Step& step, double&) {
                        step.text = string(in.value, in.here, "a notification name");
                    } },
                { "subtitle", StepKind::Subtitle, {},
                    [](Reader& r, const StepInput& in, Step& step, double&) { step.bundleID = r.readOptionalApp(in.value, in.here); } },
                { "tap", StepKind::Tap, {},
                    [](Reader&, const StepInput& in, Step& step, double&) {
                        if (!in.value.is_array() || in.value.size() != 2)
                            throw Invalid { in.here, "an array of two numbers, [x, y] in window points" };
                        // The range only keeps the number sensible. The point is not compared with
                        // the screen's size, so a tap outside the screen is accepted.
                        step.x = number(in.value[0], in.here + "/0", -1e6, 1e6, "window points");
                        step.y = number(in.value[1], in.here + "/1", -1e6, 1e6, "window points");
                    } },
                { "advance", StepKind::Advance, {},
                    [](Reader&, const StepInput& in, Step& step, double& now) {
                        step.seconds = number(in.value, in.here, 0, longestScenario, "seconds");
                        // An "at" on the same step has already set the clock. A step with "at": 5
                        // and "advance": 10 leaves it at 15, and a later "at" below 15 is refused.
                        // The sum is checked as well as the single value, since many permitted
                        // advances could together pass the limit.
                        now += step.seconds;
                        if (now > longestScenario)
                            throw Invalid { in.here,
                                "an advance that keeps the scenario within " + std::to_string(static_cast<long>(longestScenario))
                                    + " seconds" };
                    } },
                { "dump", StepKind::Dump, {},
                    [](Reader&, const StepInput& in, Step& step, double&) { step.text = string(in.value, in.here, "a label"); } },
                { "frame", StepKind::Frame, {}, [](Reader&, const StepInput& in, Step& step, double&) { readFrameName(in, step); } },
            };
            return table;
        }

        // Finds the one action in the step, applies "at" to the clock, refuses fields that do not
        // belong to the action, and then lets the action's reader fill in the rest.
        Step readStep(const json& value, const std::string& at, double& now)
        {
            requireObject(value, at);
            const Action* action = nullptr;
            // Runs through the whole table without stopping at the first match, so that a second
            // action is noticed: a step with both "home" and "tap" is refused by name instead of
            // playing only one of them.
            for (const Action& candidate : actions()) {
                if (value.contains(candidate.name)) {
                    if (action)
                        throw Invalid { at, std::string("one action, not both ") + action->name + " and " + candidate.name };
                    action = &candidate;
                }
            }
            if (!action)
                throw Invalid { at, "a step with one action: " + oneOf(actions()) };

            Step step;
            step.kind = action->kind;
            // Read before the action, because an advance counts from this time. Without an "at"
            // the clock stays where the earlier steps left it.
            if (auto* t = find(value, "at")) {
                double when = number(*t, at + "/at", 0, longestScenario, "seconds of scenario time");
                // An equal time is accepted, so several steps can share one moment.
                if (when < now) {
                    std::ostringstream text;
                    text << "a time no earlier than the current " << now << " seconds";
                    throw Invalid { at + "/at", text.str() };
                }
                step.at = when;
                now = when;
            }
            // The permitted fields depend on the action, so this check has to wait until it is
            // known: "peakSpeed" is fine beside "swipe" and refused beside "tap". The views point
            // at the table's string literals, which outlive this vector.
            std::vector<std::string_view> allowed = { action->name, "at" };
            allowed.insert(allowed.end(), action->fields.begin(), action->fields.end());
            allowOnly(value, at, allowed);
            std::string here = at + "/" + action->name;
            // The key is certain to exist, as contains() found it above; operator[] on a const
            // object requires that.
            action->read(*this, { value, at, value[action->name], here }, step, now);
            return step;
        }

        // Ties the word in the document to the stage it selects. The names also make up the
        // refusal "begin, update or end", in the order of the array.
        struct Stage {
            const char* name;
            SwipeStage stage;
            // The gesture phase the stage reports unless the step names its own.
            std::uint64_t phase;
        };
        static constexpr Stage stages[] = {
            { "begin", SwipeStage::Begin, 1 },
            { "update", SwipeStage::Update, 2 },
            { "end", SwipeStage::End, 3 },
        };

        // A swipe step has two shapes. The usual one needs x and y and may give a phase and a peak
        // speed; the one with "gesture": null may carry none of these and ends early.
        void readSwipe(const StepInput& in, Step& step)
        {
            // The string made by oneOf is a temporary that lives until the end of this statement,
            // so the pointer stays valid throughout the call but must not be kept.
            std::string name = string(in.value, in.here, oneOf(stages).c_str());
            const Stage* stage = nullptr;
            for (const Stage& candidate : stages) {
                if (name == candidate.name)
                    stage = &candidate;
            }
            if (!stage)
                throw Invalid { in.here, oneOf(stages) };
            step.stage = stage->stage;
            // Set before the step's own phase is looked at, so that a swipe without one, and a
            // null gesture, keep the stage's phase.
            step.phase = stage->phase;
            // Only the presence of the field with a null value has a meaning. Any other value is
            // refused, since nothing here would read it.
            if (auto* g = find(in.step, "gesture")) {
                if (!g->is_null())
                    throw Invalid { in.at + "/gesture", "null (a callback without a gesture); leave the field out otherwise" };
                step.nullGesture = true;
            }
            if (step.nullGesture) {
                for (const char* field : { "x", "y", "phase", "peakSpeed" }) {
                    // Tests for the key and not its value, so even "x": null is refused beside a
                    // null gesture.
                    if (in.step.contains(field))
                        throw Invalid { in.at + "/" + field, "nothing: a null gesture has no event" };
                }
                return;
            }
            auto* x = find(in.step, "x");
            auto* y = find(in.step, "y");
            if (!x)
                throw Invalid { in.at + "/x", "a number (the finger's x in window points; the field is required)" };
            if (!y)
                throw Invalid { in.at + "/y", "a number (the finger's y in window points; the field is required)" };
            step.x = number(*x, in.at + "/x", -1e6, 1e6, "window points");
            step.y = number(*y, in.at + "/y", -1e6, 1e6, "window points");
            if (auto* p = find(in.step, "phase")) {
                // Does not go through integer(), which stops at INT64_MAX: the phase is unsigned,
                // and its full 64-bit range is accepted. Negative and fractional numbers are
                // refused.
                if (!p->is_number_unsigned() && !(p->is_number_integer() && p->get<std::int64_t>() >= 0))
                    throw Invalid { in.at + "/phase", "a non-negative integer (the gesture phase)" };
                step.phase = p->get<std::uint64_t>();
            }
            if (auto* s = find(in.step, "peakSpeed"))
                step.peakSpeed = number(*s, in.at + "/peakSpeed", -1e300, 1e300, "points per second");
        }

        // The name is joined to the frames folder, so it must stay inside it.
        static void readFrameName(const StepInput& in, Step& step)
        {
            step.text = string(in.value, in.here, "a file name ending in .png");
            const std::string& f = step.text;
            // The length test comes first, so that the suffix comparison and f[0] have characters
            // to look at, and ".png" alone does not pass. The ending must be in lower case, so
            // "shot.PNG" is refused. A leading dot is refused too, along with both kinds of slash.
            bool plain = f.size() > 4 && f.compare(f.size() - 4, 4, ".png") == 0 && f.find('/') == std::string::npos
                && f.find('\\') == std::string::npos && f[0] != '.' && f.find('\0') == std::string::npos;
            if (!plain)
                throw Invalid { in.here, "a plain file name ending in .png, without folders" };
        }

        // A reference and no copy: parseScenario keeps the tree alive while read() runs.
        const json& m_root;
        // The bundle identifiers listed in /apps. Without that field it stays empty, and no step
        // can name an application.
        std::set<std::string> m_known;
    };

    // Parses the text as JSON, refusing an object that names one key twice: the parser would
    // keep the last silently, so that `{"steps": [...], "steps": [...]}` played half of what
    // its author wrote. The pointer is that of the second occurrence.
    json parseRefusingDuplicates(std::string_view text)
    {
        // One entry for each object or array still open, the outermost first. Only objects use
        // `keys`, and only arrays use `index`.
        struct Level {
            bool object { false };
            std::set<std::string> keys;
            std::string token; // the key or index of the child being read
            std::size_t index { 0 };
        };
        std::vector<Level> levels;
        // Joins the tokens of the levels around the innermost object and adds the given key. In
        // {"steps": [{"at": 1, "at": 2}]} the levels hold "steps" and "0", so the second "at"
        // gives /steps/0/at. Writing i + 1 < size avoids the wrap that size() - 1 has on an empty
        // list.
        auto pointer = [&levels](const std::string& last) {
            std::string out;
            for (std::size_t i = 0; i + 1 < levels.size(); ++i)
                out += "/" + levels[i].token;
            return out + "/" + last;
        };
        // An element of an array is named by its index when it starts; the index moves on when
        // it ends.
        auto childStarts = [&levels] {
            // An object's child needs no name here, because the key event has already stored it.
            // At the root there is no level to name it in.
            if (!levels.empty() && !levels.back().object)
                levels.back().token = std::to_string(levels.back().index);
        };
        auto childEnds = [&levels] {
            if (!levels.empty() && !levels.back().object)
                ++levels.back().index;
        };
        // Returning true keeps each value in the result, so the callback only watches. An Invalid
        // thrown in it leaves json::parse and reaches parseScenario, as it is not one of the
        // library's own exceptions.
        json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
            switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                // Must run before the push, while the back of the list is still the parent that
                // names this child.
                childStarts();
                levels.push_back({ event == json::parse_event_t::object_start, {}, {}, 0 });
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                // The closed level goes first, so that childEnds advances the index of its parent
                // and not its own.
                levels.pop_back();
                childEnds();
                break;
            case json::parse_event_t::key: {
                std::string key = parsed.get<std::string>();
                std::string token = escapePointerToken(key);
                if (!levels.back().keys.insert(key).second)
                    throw Invalid { pointer(token), "each key once in an object (this one is given again)" };
                levels.back().token = token;
                break;
            }
            // A plain value has no separate start and end events, so both halves are done here;
            // without them the elements after it in an array would be named by the wrong index.
            case json::parse_event_t::value:
                childStarts();
                childEnds();
                break;
            }
            return true;
        };
        return json::parse(text.begin(), text.end(), watch);
    }

}

// Returns a pointer into `apps`, valid until that vector changes, or null for an unknown
// identifier. In a parsed scenario identifiers are unique, so the first match is the only one.
const AppInfo* Scenario::app(std::string_view bundleID) const
{
    for (auto& a : apps) {
        if (a.bundleID == bundleID)
            return &a;
    }
    return nullptr;
}

// Works in two passes, first the syntax and the repeated keys, then the meaning of the fields. A
// repeated key is therefore reported before a wrong value that stands earlier in the text. `error`
// is written only when nullopt is returned.
std::optional<Scenario> parseScenario(std::string_view text, ScenarioError& error)
{
    json root;
    try {
        root = parseRefusingDuplicates(text);
    } catch (const Invalid& invalid) {
        error = { invalid.pointer, invalid.expected };
        return std::nullopt;
    } catch (const json::parse_error& e) {
        // The parser names bytes that are not UTF-8 only in its prose; a person should not
        // have to guess that "a syntax error" is an accented letter saved as Latin-1.
        bool notUtf8 = std::string_view(e.what()).find("ill-formed UTF-8") != std::string_view::npos;
        // The pointer is empty because broken JSON has no field to point at; the byte position
        // from the parser takes its place.
        error = { "",
            std::string("valid JSON (") + (notUtf8 ? "a byte that is not UTF-8" : "a syntax error") + " at byte " + std::to_string(e.byte)
                + ")" };
        return std::nullopt;
    } catch (const json::exception&) {
        // The reader throws out_of_range for a number beyond a double, such as 1e400.
        error = { "", "valid JSON (a number too large for a double)" };
        return std::nullopt;
    }
    // Only Invalid is caught here. Reader tests the type of a value before it takes it out, so the
    // library has no type error to throw.
    try {
        return Reader(root).read();
    } catch (const Invalid& invalid) {
        error = { invalid.pointer, invalid.expected };
        return std::nullopt;
    }
}

// Gives the scenario or sets `message` to a line that starts with the path. `failure`, which may
// be null, tells a file that could not be read from one whose size or content was refused; on
// success neither is touched.
std::optional<Scenario> readScenarioFile(const std::string& path, std::string& message, ScenarioFileFailure* failure)
{
    // Returns nullopt so that each way out can be a single return statement, with the message and
    // the kind set together.
    auto fail = [&](ScenarioFileFailure kind, const std::string& line) {
        if (failure)
            *failure = kind;
        message = path + ": " + line;
        return std::nullopt;
    };
    // Opened without blocking, so that a pipe nobody writes to is refused at once rather than
    // waited on; what it is comes from the open file, so nothing can be swapped in between.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, since later calls may overwrite errno before the text is built.
        int error = errno;
        if (error == ENOENT)
            return fail(ScenarioFileFailure::Unreadable, "cannot be read (there is no such file)");
        return fail(ScenarioFileFailure::Unreadable, std::string("cannot be read (") + std::strerror(error) + ")");
    }
    // Closes the descriptor on each way out from here on, including an exception. It is declared
    // after the check above, so it never holds a failed descriptor.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return fail(ScenarioFileFailure::Unreadable, std::string("cannot be read (") + std::strerror(errno) + ")");
    // Opening a directory for reading succeeds, so it has to be told apart here and not by the
    // error of open().
    if (S_ISDIR(status.st_mode))
        return fail(ScenarioFileFailure::Unreadable, "expected a scenario file, found a directory");
    if (!S_ISREG(status.st_mode)) {
        const char* kind = S_ISFIFO(status.st_mode)              ? "a pipe"
            : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
            : S_ISSOCK(status.st_mode)                           ? "a socket"
                                                                 : "not a regular file";
        return fail(ScenarioFileFailure::Unreadable, std::string("expected a scenario file, found ") + kind);
    }
    // Refuses a large file before any of it is read. The loop below still counts for itself,
    // because the file can grow after this point.
    if (static_cast<std::uintmax_t>(status.st_size) > largestScenarioFile)
        return fail(ScenarioFileFailure::Invalid,
            "/: expected a scenario of at most " + std::to_string(largestScenarioFile) + " bytes (the file has "
                + std::to_string(status.st_size) + ")");
    // A file that grows while it is read is read only up to the limit and one byte beyond, to
    // tell that it went past.
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ScenarioFileFailure::Unreadable, std::string("cannot be read (") + std::strerror(errno) + ")");
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > largestScenarioFile)
            return fail(
                ScenarioFileFailure::Invalid, "/: expected a scenario of at most " + std::to_string(largestScenarioFile) + " bytes");
    }
    ScenarioError error;
    auto scenario = parseScenario(content, error);
    // Puts path, place and expectation into one line, for example "run.json: /steps/0/home:
    // expected true".
    if (!scenario)
        return fail(
            ScenarioFileFailure::Invalid, (error.pointer.empty() ? std::string("/") : error.pointer) + ": expected " + error.expected);
    return scenario;
}

}
