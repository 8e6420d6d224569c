#pragma once

// sbsim's command line, described once: the commands, their arguments and options, what each
// means and the exit statuses. The parser, --help, the manual page and the bash completion are
// all made from this one description (ManualPage.h), so they cannot say different things.
//
//     ParsedCommandLine parsed = parseCommandLine(arguments);   // argv without the program
//     if (parsed.action == ParsedCommandLine::Action::Mistake) { std::cerr << parsed.message; return 2; }
//
// Mistakes are said in sbsim's own words, one line that begins with "sbsim COMMAND:" and says
// where the usage is; the argument library's texts never reach the person.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sbsim {

// What the shell offers after an option or in an argument's place.
enum class Completion {
    None,
    File,
    Folder,
    Words,
};

struct ArgumentSpec {
    std::string name;
    std::string help;
    bool required { false };
    Completion completes { Completion::None };
    // For Completion::Words.
    std::vector<std::string> words {};
};

struct OptionSpec {
    // "--trace", or "-h, --help" for one with a short name.
    std::string names;
    // The value's name ("OUT"), empty for a flag.
    std::string value;
    std::string help;
    Completion completes { Completion::None };
};

struct ExitStatusSpec {
    std::string status;
    std::string meaning;
};

struct CommandSpec {
    // Empty for the program itself.
    std::string name;
    // One line, for the list of commands.
    std::string summary;
    // The ways to call it, each after "sbsim" (and the command's name).
    std::vector<std::string> usages;
    // Paragraphs.
    std::vector<std::string> description;
    std::vector<ArgumentSpec> arguments;
    std::vector<OptionSpec> options;
    // The program's own list covers every command; a command lists its own.
    std::vector<ExitStatusSpec> exitStatuses;
    // Further paragraphs under their headings: the environment, the files.
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    // The command takes its words as they come, as the defaults command does: nothing after
    // its options is parsed here.
    bool takesWords { false };
};

const CommandSpec& programSpec();
const std::vector<CommandSpec>& commandSpecs();
// Null for a name that is no command.
const CommandSpec* commandSpec(const std::string& name);

struct ParsedCommandLine {
    enum class Action {
        Run,
        Help,
        Version,
        Mistake,
    };
    Action action { Action::Mistake };
    // The command to run or to show the help of; empty for the program.
    std::string command;
    // The options given, by their long name ("--trace"), with their values ("" for a flag).
    std::map<std::string, std::string> options;
    // The arguments, in order (for a command that takes words: every word after its options).
    std::vector<std::string> arguments;
    // For a mistake: the one line to show, with its newline.
    std::string message;

    bool has(const std::string& option) const { return options.count(option) != 0; }
    std::optional<std::string> value(const std::string& option) const;
};

// Parses the arguments after the program's name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The help of a command (or, for the program's spec, of the whole program), wrapped at 80
// columns.
std::string helpText(const CommandSpec&);

// What --version prints: the version, the commit and the build type.
std::string versionLine();

// Text broken into lines of at most `width` columns, each begun with `indent` spaces (the first
// with `firstIndent`); words longer than a line stand alone on theirs.
std::vector<std::string> wrapText(const std::string& text, std::size_t width, std::size_t indent, std::size_t firstIndent);

}
