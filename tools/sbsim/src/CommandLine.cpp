/*
 * Describes sbsim's commands in tables and works both sides of the command line from them:
 * parseCommandLine declares the tables to the argument library, reads the words and hands back an
 * action with its command, options and arguments, or one line saying what is wrong, while helpText
 * prints the same tables. An option added to a table is therefore parsed and documented at once.
 * The library mostly sorts the words: leftovers are collected, its errors reworded and its own
 * help switched off. The tables are built on first use and then stay unchanged, so pointers into
 * them remain good.
 */
#include "CommandLine.h"

#include "BuildInfo.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

namespace sbsim {

namespace {

    // Names are separated by a comma and a space, the form longName and cliNames take apart; an
    // empty value name makes the option a flag.
    const OptionSpec helpOption { "-h, --help", "", "show this help and exit" };
    // Repeated in the tables of the commands that take a root, because an option declared on the
    // program alone is not recognised after the command's name.
    const OptionSpec rootOption { "--root", "DIR",
        "the root to act on: its extensions load, and its Library/Preferences and safe-mode markers are used (default: as sbsim "
        "--help says under Roots)",
        Completion::Folder };

    // The order here is the order of the command list in the help. Values are taken as text and no
    // argument is enforced while parsing: `required` only adds a word to the help, so the code
    // that runs a command has to check for a missing argument or a number out of range.
    std::vector<CommandSpec> makeCommands()
    {
        std::vector<CommandSpec> commands;

        CommandSpec run;
        run.name = "run";
        run.summary = "play a scenario file and write its trace";
        run.usages = { "run [OPTIONS] FILE", "run --clear-safe-mode [--root DIR]" };
        run.description = {
            "Plays the scenario FILE (JSON) on a simulated SpringBoard with the root's extensions loaded, and writes its trace "
            "(JSON Lines). A replay: the preference suites the extension reads are made only from the scenario's defaults, "
            "privately, and the root's own suites are never read or changed.",
            "The run plays in a network of its own, so that nothing else on the machine can send to the remote-log receiver "
            "it listens on; where the system refuses it one (a container may), it plays in the machine's network and says "
            "so once on standard error.",
        };
        // Not marked required, as --clear-safe-mode may stand alone; parsing then succeeds with an
        // empty argument list.
        run.arguments = { { "FILE", "the scenario to play (required, except with --clear-safe-mode alone)", false, Completion::File } };
        run.options = {
            helpOption,
            { "--trace", "OUT", "where the trace goes; \"-\" is standard output (default: -)", Completion::File },
            { "--frames", "DIR",
                "the folder frame steps write their PNGs to, made when missing (default: the folder of OUT, else the "
                "current one)",
                Completion::Folder },
            rootOption,
            { "--clear-safe-mode", "", "end safe mode first; without FILE, do only that" },
        };
        run.exitStatuses = {
            { "0", "every step ran" },
            { "1", "any other failure, with one line saying why" },
            { "2",
                "a wrong command line, FILE is not a valid scenario, or an output would land on what the run reads "
                "(nothing runs and nothing is written)" },
            { "3", "every step ran in safe mode, with no extension loaded" },
            { "4", "FILE cannot be read at all (no such file, not readable, a folder, a pipe or a device); nothing runs" },
        };
        commands.push_back(run);

        CommandSpec demo;
        demo.name = "demo";
        demo.summary = "play the built-in demo and write its pictures";
        demo.usages = { "demo [OPTIONS]" };
        demo.description = {
            "Plays the built-in demo as a replay and writes its trace (trace.jsonl), its frames, contact-sheet.png and "
            "contact-sheet-dark.png into the folder. Fails when the extension did not load enabled, as the pictures would "
            "not show it; a demo that fails leaves no frames behind. Like run, it plays in a network of its own where the "
            "system allows one.",
        };
        demo.options = {
            helpOption,
            { "--out", "DIR", "the folder for the pictures and trace.jsonl, made when missing (default: demo)", Completion::Folder },
            rootOption,
        };
        demo.exitStatuses = {
            { "0", "every step ran and everything was written" },
            { "1", "any other failure, with one line saying why (also when the extension did not load enabled)" },
            { "2", "a wrong command line" },
            { "3", "safe mode: nothing is played" },
        };
        commands.push_back(demo);

        CommandSpec window;
        window.name = "window";
        window.summary = "show the phone's screen in a window, driven by the mouse";
        window.usages = { "window [OPTIONS] [SCENARIO]" };
        window.description = {
            "Shows the phone's screen in a window, started from the scenario's set-up or from the demo's, and driven by the mouse "
            "and the keys, on the root's own preference suites. Needs a display (or xvfb-run) and is best in the optimised "
            "build.",
        };
        window.arguments = { { "SCENARIO", "a scenario whose set-up to start from (default: the demo's)", false, Completion::File } };
        window.options = {
            helpOption,
            { "--trace", "OUT", "where the trace goes; \"-\" is standard output (default: none)", Completion::File },
            { "--scale", "N", "window pixels per point, above 0 and at most 8 (default: fits the display)" },
            { "--frames", "DIR", "the folder P writes its PNGs to, made when missing (default: the folder of OUT, else the current one)",
                Completion::Folder },
            rootOption,
            { "--play", "", "play the scenario's steps before the mouse takes over" },
        };
        window.exitStatuses = {
            { "0", "the window was closed" },
            { "1", "the window cannot open (no display among the reasons) or a step fails" },
            { "2", "a wrong command line, or SCENARIO is not a valid scenario" },
            { "3", "the window was closed in safe mode" },
            { "4", "SCENARIO cannot be read at all (no such file, not readable, a folder, a pipe or a device)" },
        };
        commands.push_back(window);

        CommandSpec defaults;
        defaults.name = "defaults";
        defaults.summary = "read and write the preference suites";
        defaults.usages = { "defaults [--root DIR] read SUITE [KEY]", "defaults [--root DIR] write SUITE KEY VALUE",
            "defaults [--root DIR] delete SUITE [KEY]" };
        defaults.description = {
            "Reads, writes and deletes the preference suites the extension and the window read, with the defaults command's "
            "syntax and output. A suite is Library/Preferences/SUITE.plist in the state folder (sbsim --help says where that is).",
        };
        // Shown in the help but not declared to the library, since takesWords hands the words over
        // unsorted; an unknown verb passes the parser as an ordinary word.
        defaults.arguments = {
            { "VERB", "read (a suite, or one key of it), write (one key) or delete (a key, or the whole suite)", true, Completion::Words,
                { "read", "write", "delete" } },
            { "SUITE", "the suite's name, a plain file name such as dr.tavisk.nimbrelprefs", true },
            { "KEY", "the key to read, write or delete; required for write" },
            { "VALUE", "for write: -bool YES|NO, -int N, -float X, -string S, or a bare word, stored as a string", false, Completion::Words,
                { "-bool", "-int", "-float", "-string" } },
        };
        defaults.options = { helpOption, rootOption };
        defaults.exitStatuses = {
            { "0", "done" },
            { "1", "the suite or the key does not exist, or the suite cannot be read or written" },
            { "2", "a wrong command line" },
        };
        // Everything from the first plain word on is kept as given, so that -int or a negative
        // number after it is not taken for an option: "write S K -int -5" yields five words.
        // Options of sbsim's own, such as --root, must therefore stand before the verb.
        defaults.takesWords = true;
        commands.push_back(defaults);

        CommandSpec help;
        help.name = "help";
        help.summary = "say what a command does and its options";
        help.usages = { "help [COMMAND]" };
        help.description = { "Shows the help of the command, or of sbsim itself without one; the same as COMMAND --help." };
        // The command names are repeated by hand here, in the text beside them and in
        // parseCommandLine's "a command is needed" message; a new command has to be added to all
        // three.
        help.arguments = { { "COMMAND", "run, demo, window, defaults or help", false, Completion::Words,
            { "run", "demo", "window", "defaults", "help" } } };
        help.options = { helpOption };
        help.exitStatuses = { { "0", "the help was shown" }, { "2", "there is no such command" } };
        commands.push_back(help);
        return commands;
    }

    CommandSpec makeProgram()
    {
        // The name stays empty, and that marks the program itself: helpText adds the list of
        // commands for it, and messages for an empty command begin with plain "sbsim:".
        CommandSpec program;
        program.summary = "simulated SpringBoard that loads extensions and plays scenarios";
        program.usages = { "[--root DIR] COMMAND [OPTIONS] [ARGUMENTS]", "--help | --version" };
        program.description = {
            "sbsim starts a simulated SpringBoard, the phone's home screen, loads the extensions of a root the way the "
            "substrate loader does, and plays scenarios on a virtual clock: replays that write traces and pictures, the "
            "built-in demo, and an interactive window. Every command answers --help.",
        };
        program.options = {
            helpOption,
            { "--version", "", "name the version, the commit and the build type, and exit" },
            { "--root", "DIR", "the root every command acts on, unless the command names its own", Completion::Folder },
        };
        program.exitStatuses = {
            { "0",
                "success: run played every step, demo wrote its pictures, the window was closed, defaults did what it was "
                "asked, help or the version was shown" },
            { "1",
                "any other failure, with one line saying why: a mistyped root, a trace or a frame that cannot be written "
                "(with the system's reason), a window that cannot open, a demo whose extension did not load enabled, a "
                "suite or key that does not exist" },
            { "2",
                "a wrong command line, a scenario file that is not valid, or an output that would land on what the "
                "command reads; nothing is run or written" },
            { "3",
                "run, demo or window in safe mode: no extension was loaded, because a session before died with "
                "extensions loaded" },
            { "4",
                "run or window: the scenario file cannot be read at all (no such file, not readable, a folder, a pipe "
                "or a device), told apart from one that is not valid (2)" },
            { "128+N",
                "ended by signal N, after removing its safe-mode marker: 130 for Ctrl-C (SIGINT), 129 for SIGHUP, 143 "
                "for SIGTERM, 141 for a closed trace pipe (SIGPIPE, unless it is ignored: then a failed write, 1)" },
        };
        // helpText lowers all but the first letter of a heading, so ROOTS prints as "Roots:", the
        // name the --root option's text refers to.
        program.sections = {
            { "ROOTS",
                {
                    "A root is a phone's file system: Library/MobileSubstrate/DynamicLibraries holds the extensions (X.dylib with "
                    "its filter X.plist), Library/Preferences the preference suites, and safe mode keeps its markers in it. A "
                    "folder without Library/MobileSubstrate/DynamicLibraries is refused as a mistyped root.",
                    "Without --root, sbsim uses NIMBREL_ROOT; else, in a build tree, the root/ folder beside bin/; else, "
                    "installed, the extension under lib/nimbrel beside bin/ (read only), with the preference suites and the "
                    "safe-mode markers in the person's state folder, $XDG_STATE_HOME/nimbrel or ~/.local/state/nimbrel, made on "
                    "first use.",
                } },
            { "ENVIRONMENT",
                {
                    "NIMBREL_ROOT: the root when --root is not given. XDG_STATE_HOME, HOME: where an installed sbsim keeps the "
                    "state folder. DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER: where the window opens.",
                } },
        };
        return program;
    }

    // Takes what follows the last ", ": "-h, --help" gives "--help", and "--trace" comes back
    // whole. Options are stored and asked for under this name, so the long form has to stand last
    // in the table.
    std::string longName(const OptionSpec& option)
    {
        std::string names = option.names;
        std::size_t comma = names.rfind(", ");
        return comma == std::string::npos ? names : names.substr(comma + 2);
    }

    std::string cliNames(const OptionSpec& option)
    {
        std::string names = option.names;
        names.erase(std::remove(names.begin(), names.end(), ' '), names.end());
        return names;
    }

    std::string usageHint(const std::string& command)
    {
        return command.empty() ? "sbsim --help lists the commands" : "sbsim " + command + " --help says how it is used";
    }

    // Builds the single line shown for a wrong command line, ending in a pointer to the right
    // help: for run, "sbsim run: WHAT (sbsim run --help says how it is used)".
    std::string mistake(const std::string& command, const std::string& what)
    {
        return (command.empty() ? "sbsim: " : "sbsim " + command + ": ") + what + " (" + usageHint(command) + ")\n";
    }

    // The argument library names the option first in each of its texts: "--trace: ...".
    std::string optionNamed(const std::string& text)
    {
        std::size_t colon = text.find(':');
        std::string name = colon == std::string::npos ? text : text.substr(0, colon);
        std::size_t space = name.find(' ');
        return space == std::string::npos ? name : name.substr(0, space);
    }

    // Commas are put around both sides so that only whole names match: ",--frame," is not found in
    // ",--frames,", while "-h" and "--help" both find the help option.
    const OptionSpec* optionOf(const CommandSpec& spec, const std::string& name)
    {
        for (auto& option : spec.options) {
            std::string names = "," + cliNames(option) + ",";
            if (names.find("," + name + ",") != std::string::npos)
                return &option;
        }
        return nullptr;
    }

    // One argument left over: an option no command knows, or a word too many.
    std::string leftOver(const std::string& command, const std::string& argument)
    {
        if (argument.size() > 1 && argument[0] == '-')
            return mistake(command, "unknown option \"" + argument + "\"");
        if (command.empty())
            return mistake(command, "unknown command \"" + argument + "\"");
        return mistake(command, "unexpected argument \"" + argument + "\"");
    }

    // Where the library writes what it reads for one App. It keeps references to these strings, so
    // they must stay put until parsing is over: map nodes do not move when more are added, but
    // after copying a filled Storage the library would still write into the old one.
    struct Storage {
        // Value options by long name. Flags have no entry here, and `given` turns them into empty
        // strings.
        std::map<std::string, std::string> values;
        std::map<std::string, std::string> arguments;
        std::map<std::string, CLI::Option*> options;
    };

    void declare(CLI::App& app, const CommandSpec& spec, Storage& storage)
    {
        // Our own help and our own mistakes: the library's are never shown.
        app.set_help_flag();
        // Unknown words are set aside instead of raising an error, so that parseCommandLine can
        // report them through leftOver.
        app.allow_extras();
        for (auto& option : spec.options) {
            std::string name = longName(option);
            // A flag given a value ("--play=maybe") is a mistake, not a flag set or unset.
            CLI::Option* declared = option.value.empty() ? app.add_flag(cliNames(option))->disable_flag_override()
                                                         : app.add_option(cliNames(option), storage.values[name]);
            storage.options[name] = declared;
        }
        if (spec.takesWords) {
            // Stops the parsing at the first word it does not know and leaves the rest in
            // remaining(). A declared positional argument would swallow that word, hence the
            // return before the loop below.
            app.prefix_command();
            return;
        }
        for (auto& argument : spec.arguments)
            storage.options[argument.name] = app.add_option(argument.name, storage.arguments[argument.name]);
    }

}

const CommandSpec& programSpec()
{
    static const CommandSpec program = makeProgram();
    return program;
}

const std::vector<CommandSpec>& commandSpecs()
{
    static const std::vector<CommandSpec> commands = makeCommands();
    return commands;
}

// Null for an unknown name and for an empty one, since the program's own table is not in this
// list.
const CommandSpec* commandSpec(const std::string& name)
{
    for (auto& spec : commandSpecs()) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

// A flag that was given answers an empty string, an option that was not given answers nullopt, so
// test for presence and not for text.
std::optional<std::string> ParsedCommandLine::value(const std::string& option) const
{
    auto it = options.find(option);
    if (it == options.end())
        return std::nullopt;
    return it->second;
}

std::string versionLine() { return std::string("sbsim ") + buildVersion + " (commit " + buildCommit + ", " + buildType + " build)\n"; }

// The checks run in a fixed order, and the first that applies decides: faults the library raises,
// --version, words left over before a command, no command at all, --help, words left over after
// the command, and last the topic of help. A failing path fills `message` and returns before an
// action is set, so a caller has to look at the message first.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    ParsedCommandLine parsed;
    CLI::App app;
    app.name("sbsim");
    // One command a line: a word after the command that names another is the first one's.
    app.require_subcommand(0, 1);
    Storage program;
    declare(app, programSpec(), program);
    std::map<std::string, std::pair<CLI::App*, Storage>> commands;
    for (auto& spec : commandSpecs()) {
        auto& [command, storage] = commands[spec.name];
        command = app.add_subcommand(spec.name);
        declare(*command, spec, storage);
    }

    // The command the messages name: the first word that names one.
    std::string named;
    for (auto& argument : arguments) {
        if (commandSpec(argument)) {
            named = argument;
            break;
        }
    }

    // The library takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        // This handler has to precede the general one, as ArgumentMismatch is itself a ParseError.
        // The library's text serves to find the option's name and the kind of mistake, and is then
        // replaced.
        std::string text = error.what();
        std::string name = optionNamed(text);
        const CommandSpec* spec = named.empty() ? &programSpec() : commandSpec(named);
        const OptionSpec* option = spec ? optionOf(*spec, name) : nullptr;
        // Some texts name a long option without its dashes.
        if (!option && spec && !name.empty() && name[0] != '-' && (option = optionOf(*spec, "--" + name)))
            name = "--" + name;
        // Asked first because an option with a value can also be given twice: "run --trace a
        // --trace b" would otherwise be told that --trace needs a value.
        if (text.find("At Most") != std::string::npos)
            parsed.message = mistake(named, name + " is given more than once");
        else if (option && !option->value.empty())
            parsed.message = mistake(named, name + " needs a value: " + option->value);
        else
            parsed.message = mistake(named, name + " takes no value");
        return parsed;
    } catch (const CLI::ParseError& error) {
        // Nothing else is declared that could fail; should the library find another fault, it
        // is still said in one line of ours.
        parsed.message = mistake(named, "the command line cannot be read (" + std::string(error.what()) + ")");
        return parsed;
    }

    // Copies the options that were given into the result. Positional arguments share
    // storage.options and are passed over here; they are known by having an entry in `arguments`
    // and none in `values`.
    auto given = [](Storage& storage, ParsedCommandLine& into) {
        for (auto& [name, option] : storage.options) {
            if (option->count() == 0 || (!storage.values.count(name) && storage.arguments.count(name)))
                continue;
            into.options[name] = storage.values.count(name) ? storage.values[name] : std::string();
        }
    };
    // The program's options go in first and the command's later, so the nearer one wins: "--root A
    // run --root B" ends with B.
    given(program, parsed);
    // --version stands alone: whatever else is given is refused, even words no command knows.
    if (parsed.has("--version")) {
        if (arguments.size() != 1) {
            // At least two words are here, as --version is one of them and the count is not 1, so
            // arguments[1] exists. For "--version run" the message names run, for "--root A
            // --version" it names --root.
            std::string other = arguments[0] == "--version" ? arguments[1] : arguments[0];
            parsed.message = mistake("", "--version takes nothing else, not \"" + other + "\"");
            return parsed;
        }
        parsed.action = ParsedCommandLine::Action::Version;
        return parsed;
    }

    CLI::App* chosen = nullptr;
    for (auto& spec : commandSpecs()) {
        if (commands[spec.name].first->parsed())
            chosen = commands[spec.name].first;
    }
    // Comes before the test for a missing command, so "sbsim rnu x.json" is told of the unknown
    // command "rnu" and not that a command is needed. Only the first leftover is reported.
    for (auto& left : app.remaining()) {
        parsed.message = leftOver("", left);
        return parsed;
    }
    if (!chosen) {
        if (parsed.has("--help")) {
            parsed.action = ParsedCommandLine::Action::Help;
            return parsed;
        }
        parsed.message = mistake("", "a command is needed: run, demo, window, defaults or help");
        return parsed;
    }

    parsed.command = chosen->get_name();
    const CommandSpec& spec = *commandSpec(parsed.command);
    Storage& storage = commands[parsed.command].second;
    // Laid over the program's options, so a --help before the command counts too: "--help run"
    // shows the help of run.
    given(storage, parsed);
    // Tested before the leftovers, so "run a b --help" shows the help instead of refusing b.
    if (parsed.has("--help")) {
        parsed.action = ParsedCommandLine::Action::Help;
        return parsed;
    }
    if (spec.takesWords) {
        parsed.arguments = chosen->remaining();
    } else {
        for (auto& left : chosen->remaining()) {
            parsed.message = leftOver(parsed.command, left);
            return parsed;
        }
        // Only arguments that were given are passed on, in the table's order, so the list may be
        // shorter than the table.
        for (auto& argument : spec.arguments) {
            if (storage.options[argument.name]->count() != 0)
                parsed.arguments.push_back(storage.arguments[argument.name]);
        }
    }
    // The help command ends as COMMAND --help does: "help run" becomes Help with the command run,
    // and plain "help" becomes Help with an empty command, as --help alone does. The empty topic
    // is let through before the lookup, since commandSpec finds nothing for it.
    if (parsed.command == "help") {
        std::string topic = parsed.arguments.empty() ? std::string() : parsed.arguments[0];
        if (!topic.empty() && !commandSpec(topic)) {
            parsed.message = "sbsim help: no command \"" + topic + "\" (sbsim --help lists the commands)\n";
            return parsed;
        }
        parsed.action = ParsedCommandLine::Action::Help;
        parsed.command = topic;
        return parsed;
    }
    parsed.action = ParsedCommandLine::Action::Run;
    return parsed;
}

// Fills lines greedily: a word joins the line while indent, text, one space and the word stay
// within `width`. At width 10, indent 2 and first indent 0, "aa bbbb cccc" gives "aa bbbb" (7
// characters; a space and four more would make 12) and then "cccc" after two blanks. A word longer
// than the width stays whole on its own line. Runs of blanks shrink to one, and text without words
// gives no lines.
std::vector<std::string> wrapText(const std::string& text, std::size_t width, std::size_t indent, std::size_t firstIndent)
{
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word;
    std::string line(firstIndent, ' ');
    // Whether the line still lacks a word; its size cannot tell, as the indent is already in it.
    bool empty = true;
    while (words >> word) {
        if (!empty && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.assign(indent, ' ');
            empty = true;
        }
        if (!empty)
            line += ' ';
        line += word;
        empty = false;
    }
    if (!empty)
        lines.push_back(line);
    return lines;
}

namespace {

    constexpr std::size_t columns = 80;

    // A list of terms and their meanings: the meaning beside the term when it fits, wrapped
    // under its own column.
    void appendList(std::string& out, const std::vector<std::pair<std::string, std::string>>& items)
    {
        std::size_t widest = 0;
        for (auto& [term, meaning] : items)
            widest = std::max(widest, term.size());
        // Two blanks before the longest term and two after it, but at most 26. In the list of
        // commands "defaults" is longest with 8 letters, so the meanings start after 12
        // characters.
        std::size_t column = std::min<std::size_t>(2 + widest + 2, 26);
        for (auto& [term, meaning] : items) {
            std::string first = "  " + term;
            std::vector<std::string> lines;
            if (first.size() + 2 <= column) {
                lines = wrapText(meaning, columns, column, column);
                // The line begins with `column` blanks, at least two more than `first` is long, so
                // the term overwrites nothing but blanks. The meaning must hold a word: wrapText
                // gives no lines for blank text, and lines[0] would not exist.
                lines[0].replace(0, first.size(), first);
            } else {
                lines.push_back(first);
                for (auto& line : wrapText(meaning, columns, column, column))
                    lines.push_back(line);
            }
            for (auto& line : lines)
                out += line + '\n';
        }
    }

    std::string optionTerm(const OptionSpec& option) { return option.value.empty() ? option.names : option.names + " " + option.value; }

}

// Lays a table out as usage, description, commands, arguments, options, further sections and exit
// statuses. The commands appear only for the program's own table, and arguments and sections only
// where there are some.
std::string helpText(const CommandSpec& spec)
{
    std::string out;
    for (std::size_t i = 0; i < spec.usages.size(); ++i) {
        std::string lead = i == 0 ? "Usage: " : "       ";
        // The lead takes 7 of the 80 columns, so the usage is wrapped to 73 and the lead, or as
        // many blanks, is put in front; further lines of one usage stand 4 deeper.
        std::vector<std::string> lines = wrapText("sbsim " + spec.usages[i], columns - lead.size(), 4, 0);
        for (std::size_t j = 0; j < lines.size(); ++j)
            out += (j == 0 ? lead : std::string(lead.size(), ' ')) + lines[j] + '\n';
    }
    out += '\n';
    for (auto& paragraph : spec.description) {
        for (auto& line : wrapText(paragraph, columns, 0, 0))
            out += line + '\n';
        out += '\n';
    }
    if (spec.name.empty()) {
        out += "Commands:\n";
        std::vector<std::pair<std::string, std::string>> items;
        for (auto& command : commandSpecs())
            items.push_back({ command.name, command.summary });
        appendList(out, items);
        out += '\n';
    }
    if (!spec.arguments.empty()) {
        out += "Arguments:\n";
        std::vector<std::pair<std::string, std::string>> items;
        for (auto& argument : spec.arguments)
            items.push_back({ argument.name, argument.help + (argument.required ? " (required)" : "") });
        appendList(out, items);
        out += '\n';
    }
    out += "Options:\n";
    std::vector<std::pair<std::string, std::string>> options;
    for (auto& option : spec.options)
        options.push_back({ optionTerm(option), option.help });
    appendList(out, options);
    for (auto& [heading, paragraphs] : spec.sections) {
        out += '\n';
        std::string title = heading;
        // Starts at the second letter, so a heading must not be empty. tolower is given an
        // unsigned char because a negative char lies outside the values it accepts.
        std::transform(
            title.begin() + 1, title.end(), title.begin() + 1, [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        out += title + ":\n";
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            for (auto& line : wrapText(paragraphs[i], columns, 2, 2))
                out += line + '\n';
            if (i + 1 < paragraphs.size())
                out += '\n';
        }
    }
    out += '\n';
    out += spec.name.empty() ? "Exit status (every command):\n" : "Exit status:\n";
    std::vector<std::pair<std::string, std::string>> statuses;
    for (auto& status : spec.exitStatuses)
        statuses.push_back({ status.status, status.meaning });
    appendList(out, statuses);
    return out;
}

}
