/*
 * Runs the sbsim program with many command lines and checks its exit status and what it prints on
 * each stream. Most checks go through runSbsim, whose result keeps standard output and standard
 * error apart, so a case can pin where a message goes. The last test instead runs man and bash
 * through support::runProcess, on the files SBSIM_MANUAL and SBSIM_COMPLETION, and holds the
 * options that the completion offers against the text of the manual page. The tests share no state
 * and can run in any order.
 */
#include "SbsimProcess.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using namespace scenarios;
namespace fs = std::filesystem;

// Every usage mistake is one line in sbsim's own words that names the command, says what is
// wrong and where the usage is, with exit status 2 and nothing on standard output.
TEST(CommandLine, UsageMistakesGetOneLineOfOurOwnAndStatusTwo)
{
    // The line is stored without its newline; the loop adds it before comparing.
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    // The words before the first colon show who noticed the mistake. In { "--version", "run" } the
    // program itself answers, because --version came first; in { "run", "--version" } the command
    // run was already chosen and rejects the option as its own.
    const Case cases[] = {
        { {}, "sbsim: a command is needed: run, demo, window, defaults or help (sbsim --help lists the commands)" },
        { { "bogus" }, "sbsim: unknown command \"bogus\" (sbsim --help lists the commands)" },
        { { "--bogus" }, "sbsim: unknown option \"--bogus\" (sbsim --help lists the commands)" },
        { { "-V" }, "sbsim: unknown option \"-V\" (sbsim --help lists the commands)" },
        { { "--root" }, "sbsim: --root needs a value: DIR (sbsim --help lists the commands)" },
        { { "--version", "run" }, "sbsim: --version takes nothing else, not \"run\" (sbsim --help lists the commands)" },
        { { "--version", "extra" }, "sbsim: --version takes nothing else, not \"extra\" (sbsim --help lists the commands)" },
        { { "run", "--version" }, "sbsim run: unknown option \"--version\" (sbsim run --help says how it is used)" },
        { { "run", "a.json", "--trace", "a", "--trace", "b" },
            "sbsim run: --trace is given more than once (sbsim run --help says how it is used)" },
        { { "run", "--clear-safe-mode=maybe" }, "sbsim run: --clear-safe-mode takes no value (sbsim run --help says how it is used)" },
        { { "demo", "extra" }, "sbsim demo: unexpected argument \"extra\" (sbsim demo --help says how it is used)" },
        { { "window", "--scale", "9" },
            "sbsim window: --scale takes a number above 0 and at most 8, not \"9\" (sbsim window --help says how it is used)" },
        { { "defaults", "read", "s", "k", "more" },
            "sbsim defaults: read takes a suite and at most one key, not also \"more\" (sbsim defaults --help says how it is used)" },
        { { "help", "bogus" }, "sbsim help: no command \"bogus\" (sbsim --help lists the commands)" },
        { { "help", "run", "demo" }, "sbsim help: unexpected argument \"demo\" (sbsim help --help says how it is used)" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        SbsimResult result = runSbsim(c.args);
        EXPECT_EQ(result.status, 2);
        // The whole of standard error is compared, so a second line or a missing newline fails as
        // well as a wrong word.
        EXPECT_EQ(result.err, std::string(c.line) + "\n");
        EXPECT_EQ(result.out, "");
    }
}

// The help of each command fits 80 columns, names values by what they are (never the argument
// library's TEXT or FLOAT), and ends with the exit statuses; the program's own lists every
// command and every status, signals among them.
TEST(CommandLine, HelpFitsEightyColumnsAndCoversEveryCommandAndStatus)
{
    const std::vector<std::vector<std::string>> helps
        = { { "--help" }, { "run", "--help" }, { "demo", "--help" }, { "window", "--help" }, { "defaults", "--help" }, { "help", "help" } };
    for (auto& args : helps) {
        SCOPED_TRACE(args[0]);
        SbsimResult result = runSbsim(args);
        // An assertion here ends the test at once, as the checks below mean nothing for the output
        // of a failed call.
        ASSERT_EQ(result.status, 0);
        std::istringstream lines(result.out);
        std::string line;
        // getline drops the newline, so a line of exactly 80 passes. The size is in bytes, so a
        // character outside ASCII would count more than once.
        while (std::getline(lines, line))
            EXPECT_LE(line.size(), 80u) << line;
        // The word boundaries and the case matter: INT is not found inside PRINT, and the type
        // flag -int does not count as INT.
        for (const char* libraryWord : { "TEXT", "FLOAT", "NUMBER", "SUBCOMMAND", "INT", "UINT" })
            EXPECT_FALSE(std::regex_search(result.out, std::regex(std::string("\\b") + libraryWord + "\\b"))) << libraryWord;
        EXPECT_NE(result.out.find("Exit status"), std::string::npos);
    }
    SbsimResult program = runSbsim({ "--help" });
    // The newline and two spaces tie a name to the start of an indented entry, so "run" within a
    // sentence does not satisfy the check. The space after it keeps "1" from being found in the
    // entry for 128+N. The last two strings may stand anywhere.
    for (const char* shown : { "\n  run ", "\n  demo ", "\n  window ", "\n  defaults ", "\n  help ", "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ",
             "\n  4 ", "\n  128+N ", "130 for Ctrl-C", "XDG_STATE_HOME" })
        EXPECT_NE(program.out.find(shown), std::string::npos) << shown;
    SbsimResult defaults = runSbsim({ "defaults", "--help" });
    for (const char* argument : { "\n  VERB ", "\n  SUITE ", "\n  KEY ", "\n  VALUE " })
        EXPECT_NE(defaults.out.find(argument), std::string::npos) << argument;
}

TEST(CommandLine, VersionNamesTheVersionTheCommitAndTheBuildType)
{
    SbsimResult version = runSbsim({ "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    // regex_match has to cover the entire output, the final newline included. For example "sbsim
    // 1.2.3 (commit 0123456789ab + changes, Debug build)" and its newline match, and so does
    // "commit unknown", but a commit of 11 digits does not.
    EXPECT_TRUE(
        std::regex_match(version.out, std::regex(R"(sbsim \d+\.\d+\.\d+ \(commit ([0-9a-f]{12}( \+ changes)?|unknown), \w+ build\)\n)")))
        << version.out;
}

// The manual page and the completion are made from the same description as the help: the page
// renders without a warning and names every option; the completion offers each command's.
TEST(CommandLine, TheManualPageAndTheCompletionFollowTheHelp)
{
    // Without man the completion cases are skipped too, because they look up their options in the
    // rendered page.
    if (std::system("/usr/bin/man --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "man is not installed (scripts/setup.sh installs man-db)";
    TemporaryFolder folder;
    // The argument after the script becomes $0 in sh -c, so the path reaches man without being
    // pasted into the script. Only standard output is thrown away; warnings stay on standard
    // error, where page.err catches them.
    SbsimResult page
        = support::runProcess({ "/bin/sh", "-c", "/usr/bin/man --warnings -E UTF-8 -l -Tutf8 -Z \"$0\" > /dev/null", SBSIM_MANUAL });
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.err, "") << "groff has something to say about the page";
    // The wide page and the C locale give plain text in which an option is not likely to be broken
    // over two lines or set with another kind of hyphen.
    SbsimResult text = support::runProcess({ "/usr/bin/man", "-l", SBSIM_MANUAL }, { { "MANWIDTH", "200" }, { "LC_ALL", "C" } });
    ASSERT_EQ(text.status, 0) << text.err;

    struct Case {
        std::string words;
        std::vector<std::string> offered;
    };
    // The words are bash source and go between the parentheses of COMP_WORDS=( ). A final '' is
    // therefore an empty word, as when Tab is pressed after a space.
    const Case cases[] = {
        { "sbsim ''", { "run", "demo", "window", "defaults", "help", "--version" } },
        { "sbsim run --", { "--trace", "--frames", "--root", "--clear-safe-mode", "--help" } },
        { "sbsim demo --", { "--out", "--root" } },
        { "sbsim window --", { "--trace", "--scale", "--frames", "--play" } },
        { "sbsim defaults ''", { "read", "write", "delete" } },
        { "sbsim defaults write s k -", { "-bool", "-int", "-float", "-string" } },
        { "sbsim defaults write s k -bool ''", { "YES", "NO" } },
        { "sbsim help ''", { "run", "defaults" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.words);
        // Plays the part bash has at a Tab press: it fills COMP_WORDS and COMP_CWORD, calls _sbsim
        // and prints COMPREPLY one entry to a line. For "sbsim run --" there are three words, so
        // COMP_CWORD is 2, the index of the last.
        std::string script = "source \"$0\"; COMP_WORDS=(" + c.words
            + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _sbsim; "
              "printf '%s\\n' \"${COMPREPLY[@]}\"";
        SbsimResult completed = support::runProcess({ "/bin/bash", "-c", script, SBSIM_COMPLETION });
        ASSERT_EQ(completed.status, 0) << completed.err;
        for (auto& word : c.offered) {
            // The newline put in front lets the first entry match like the others, and the one
            // behind makes the match a whole line.
            EXPECT_NE(("\n" + completed.out).find("\n" + word + "\n"), std::string::npos) << word << " in\n" << completed.out;
            if (word.rfind("--", 0) == 0) {
                EXPECT_NE(text.out.find(word), std::string::npos) << word << " is not in the manual page";
            }
        }
    }
}

}
