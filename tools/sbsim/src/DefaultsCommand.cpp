/*
 * Carries out one read, write or delete on a preference suite and reports the result as text and
 * an exit status. The words are checked first, then the simulator root, and only then is the suite
 * opened and its stored values loaded once for whichever verb follows. Each verb finishes checking
 * its own words before it reports a problem with the stored file, so a usage mistake wins over a
 * damaged suite. Values to write are parsed from an optional type flag and a word; values read are
 * printed recursively as old-style property-list text. Results go to the output stream and
 * complaints to the error stream.
 */
#include "DefaultsCommand.h"

#include "ExitStatus.h"
#include "Root.h"

#include <foundation/Foundation.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sbsim {

namespace {

    // A mistake in the words themselves: one line that says it and where the usage is.
    std::string usageError(const std::string& what) { return "sbsim defaults: " + what + " (sbsim defaults --help says how it is used)"; }

    std::string lower(std::string text)
    {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be where char is signed.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // The value a write names, or null with `message` set.
    Ref<Object> parseValue(const std::vector<std::string>& args, std::size_t at, std::string& message)
    {
        if (at >= args.size()) {
            message = "a value to write is missing";
            return nullptr;
        }
        const std::string& first = args[at];
        // Only these flags are recognised. Any other word counts as the value itself, so "-5"
        // alone is stored as the string "-5", while "-data x" is refused for having one word too
        // many.
        bool typed
            = first == "-bool" || first == "-boolean" || first == "-int" || first == "-integer" || first == "-float" || first == "-string";
        if (!typed) {
            if (at + 1 != args.size()) {
                message = "one value is expected after the key";
                return nullptr;
            }
            return NSString::stringWithUTF8String(first.c_str());
        }
        // A flag takes exactly one word after it, so a flag at the end of the line is refused here
        // and the access below stays in range.
        if (at + 2 != args.size()) {
            message = "one value is expected after " + first;
            return nullptr;
        }
        const std::string& text = args[at + 1];
        if (first == "-string")
            return NSString::stringWithUTF8String(text.c_str());
        if (first == "-bool" || first == "-boolean") {
            // Compared in lower case, so "Yes" and "YES" mean the same.
            std::string word = lower(text);
            if (word == "yes" || word == "true" || word == "1")
                return NSNumber::numberWithBool(true);
            if (word == "no" || word == "false" || word == "0")
                return NSNumber::numberWithBool(false);
            message = "-bool takes YES, NO, TRUE or FALSE, not \"" + text + "\"";
            return nullptr;
        }
        // The number parsers report overflow through errno and leave it alone on success, so an
        // old ERANGE would make a good number look out of range.
        errno = 0;
        char* end = nullptr;
        if (first == "-int" || first == "-integer") {
            long long value = std::strtoll(text.c_str(), &end, 10);
            // "12abc" stops at the "a" and is refused. Empty text needs its own test, because the
            // parser then stops at the terminator and would pass as 0.
            if (text.empty() || *end || errno == ERANGE) {
                message = "-int takes a whole number, not \"" + text + "\"";
                return nullptr;
            }
            return NSNumber::numberWithLongLong(value);
        }
        double value = std::strtod(text.c_str(), &end);
        // strtod also accepts "inf" and "nan", which the last test turns away; "1e999" overflows
        // and is caught through ERANGE.
        if (text.empty() || *end || errno == ERANGE || !std::isfinite(value)) {
            message = "-float takes a finite number, not \"" + text + "\"";
            return nullptr;
        }
        return NSNumber::numberWithDouble(value);
    }

    // A string as the defaults command prints it: bare when it is letters and digits only,
    // otherwise in double quotes with quotes and backslashes escaped.
    std::string quoted(const std::string& text)
    {
        // An empty string is never bare: it prints as a pair of quotes, so it stays visible in the
        // output.
        bool bare = !text.empty();
        for (unsigned char c : text)
            bare = bare && std::isalnum(c);
        if (bare)
            return text;
        std::string out = "\"";
        // Only quotes and backslashes are escaped; a line break in the text is printed as it
        // stands.
        for (char c : text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    }

    // The old-style property-list text that the defaults command prints for a value.
    std::string formatValue(Object* value, int depth)
    {
        // Four spaces a level: the shallower indent is for the closing bracket, the deeper one for
        // the entries. At depth 1 the entries start at column 8 and the bracket at column 4. The
        // opening bracket gets none, as it follows the key or the indent the caller has already
        // written.
        std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
        std::string inner(static_cast<std::size_t>(depth + 1) * 4, ' ');
        if (auto* string = objectCast<NSString>(value))
            return quoted(string->utf8());
        if (auto* dictionary = objectCast<NSDictionary>(value)) {
            if (dictionary->count() == 0)
                return "{\n" + indent + "}";
            std::string text = "{\n";
            // Each entry ends in a semicolon, the last one too: a dictionary with one string
            // prints as "{", then "    name = Music;", then "}".
            for (auto& [key, entry] : dictionary->entries())
                text += inner + quoted(key) + " = " + formatValue(entry.object.get(), depth + 1) + ";\n";
            return text + indent + "}";
        }
        if (auto* array = objectCast<NSArray>(value)) {
            if (array->count() == 0)
                return "(\n" + indent + ")";
            std::string text = "(\n";
            // Commas stand between elements only, unlike the semicolons of a dictionary.
            for (NSUInteger i = 0; i < array->count(); ++i)
                text += inner + formatValue(array->objectAtIndex(i), depth + 1) + (i + 1 < array->count() ? ",\n" : "\n");
            return text + indent + ")";
        }
        // Values that are neither strings, dictionaries nor arrays print their own description,
        // without quoting.
        return ns::describe(value)->utf8();
    }

    std::string statusProblem(NSUserDefaults::SuiteStatus status, const std::string& suite, const std::string& path)
    {
        // An empty result means there is nothing to complain about here. A suite that does not
        // exist also gives an empty result: read and delete test for it themselves, and write goes
        // ahead.
        switch (status) {
        case NSUserDefaults::SuiteStatus::Unreadable:
            return "sbsim defaults: " + suite + ": " + path + " cannot be read; it was left as it is";
        case NSUserDefaults::SuiteStatus::Corrupt:
            return "sbsim defaults: " + suite + ": " + path + " is not a property list with a dictionary at its root; it was left as it is";
        case NSUserDefaults::SuiteStatus::TooLarge:
            return "sbsim defaults: " + suite + ": " + path + " is larger than " + std::to_string(NSUserDefaults::largestSuiteBytes)
                + " bytes, more than a preference suite holds; it was left as it is";
        default:
            return {};
        }
    }

}

int runDefaultsCommand(const std::vector<std::string>& args, const Places& places, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << usageError("read, write or delete is needed, with a suite") << '\n';
        return ExitUsage;
    }
    if (args[0] != "read" && args[0] != "write" && args[0] != "delete") {
        err << usageError("unknown verb \"" + args[0] + "\", not read, write or delete") << '\n';
        return ExitUsage;
    }
    if (args.size() < 2) {
        err << usageError(args[0] + " needs a suite") << '\n';
        return ExitUsage;
    }
    // Checked before any word becomes a string object or is echoed in a message. Every word from
    // the fourth on is called a value, a type flag included.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!ns::isValidUTF8(args[i])) {
            err << "sbsim defaults: the " << (i == 1 ? "suite name" : i == 2 ? "key" : "value") << " is not UTF-8 text\n";
            return ExitUsage;
        }
    }
    const std::string& verb = args[0];
    const std::string& suiteName = args[1];
    // A mistyped --root would get a Library/Preferences of its own that nothing reads.
    if (!isSimulatorRoot(places.root)) {
        err << "sbsim defaults: " << notARootMessage(places.root) << '\n';
        return ExitFailure;
    }
    // The state folder wins when there is one, though the check above is always made on the root.
    // The preferences root is set before the suite is created under it.
    NSUserDefaults::setPreferencesRoot(places.state.empty() ? places.root : places.state);
    Ref<NSUserDefaults> suite = make<NSUserDefaults>()->initWithSuiteName(NSString::stringWithUTF8String(suiteName.c_str()).get());
    if (!suite) {
        err << "sbsim defaults: \"" << suiteName << "\" is not a suite name (a plain file name is expected)\n";
        return ExitUsage;
    }
    // Loaded once, so the status and the values used below come from the same reading. The problem
    // is only kept for now; each verb decides when it matters.
    auto stored = suite->storedValues();
    std::string problem = statusProblem(stored.status, suiteName, suite->path());
    // Null when only a suite was given: read then prints everything, delete removes the whole
    // suite and write refuses.
    Ref<NSString> key = args.size() > 2 ? NSString::stringWithUTF8String(args[2].c_str()) : nullptr;

    if (verb == "read") {
        if (args.size() > 3) {
            err << usageError("read takes a suite and at most one key, not also \"" + args[3] + "\"") << '\n';
            return ExitUsage;
        }
        if (!problem.empty()) {
            err << problem << '\n';
            return ExitFailure;
        }
        // Has to come before the values are used, since the problem text is empty for a missing
        // suite.
        if (stored.status == NSUserDefaults::SuiteStatus::NoSuchSuite) {
            err << "sbsim defaults: the suite " << suiteName << " does not exist (no " << suite->path() << ")\n";
            return ExitFailure;
        }
        if (!key) {
            out << formatValue(stored.values.get(), 0) << '\n';
            return ExitSuccess;
        }
        // A plain pointer into the loaded values, which live until the function returns.
        Object* value = stored.values->objectForKey(key.get());
        if (!value) {
            err << "sbsim defaults: the suite " << suiteName << " has no key " << args[2] << '\n';
            return ExitFailure;
        }
        out << formatValue(value, 0) << '\n';
        return ExitSuccess;
    }

    if (verb == "write") {
        if (!key) {
            err << usageError("write needs a key and a value after the suite") << '\n';
            return ExitUsage;
        }
        std::string valueProblem;
        // The value starts at the fourth word, after the verb, suite and key; parsing also refuses
        // surplus words, so write needs no count check of its own.
        Ref<Object> value = parseValue(args, 3, valueProblem);
        if (!value) {
            err << usageError(valueProblem) << '\n';
            return ExitUsage;
        }
        // A file that could not be understood is not written over, so its contents survive a
        // failed write.
        if (!problem.empty()) {
            err << problem << '\n';
            return ExitFailure;
        }
        // Cleared so that a failure which sets no errno is reported as a general I/O error and not
        // as some earlier one.
        errno = 0;
        if (!suite->writeObject(value.get(), key.get())) {
            err << "sbsim defaults: " << suiteName << ": could not write " << suite->path() << ": " << std::strerror(errno ? errno : EIO)
                << '\n';
            return ExitFailure;
        }
        return ExitSuccess;
    }

    // delete
    if (args.size() > 3) {
        err << usageError("delete takes a suite and at most one key, not also \"" + args[3] + "\"") << '\n';
        return ExitUsage;
    }
    // Tested before the key is looked at, so deleting a missing suite fails with or without a key.
    if (stored.status == NSUserDefaults::SuiteStatus::NoSuchSuite) {
        err << "sbsim defaults: the suite " << suiteName << " does not exist (no " << suite->path() << "); nothing was changed\n";
        return ExitFailure;
    }
    if (!key) {
        // Deleting a whole suite is what the user asked for, also for a file that is corrupt.
        errno = 0;
        if (!suite->removeSuite()) {
            err << "sbsim defaults: " << suiteName << ": could not delete " << suite->path() << ": " << std::strerror(errno ? errno : EIO)
                << '\n';
            return ExitFailure;
        }
        return ExitSuccess;
    }
    // Deleting one key has to keep the others, so here, unlike for a whole suite, the file must
    // have been readable.
    if (!problem.empty()) {
        err << problem << '\n';
        return ExitFailure;
    }
    // A key that is absent counts as a failure, so a script can tell it from a deletion that took
    // place.
    if (!stored.values->objectForKey(key.get())) {
        err << "sbsim defaults: the suite " << suiteName << " has no key " << args[2] << "; nothing was changed\n";
        return ExitFailure;
    }
    errno = 0;
    if (!suite->removeStoredObject(key.get())) {
        err << "sbsim defaults: " << suiteName << ": could not write " << suite->path() << ": " << std::strerror(errno ? errno : EIO)
            << '\n';
        return ExitFailure;
    }
    return ExitSuccess;
}

}
