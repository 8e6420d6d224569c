#include "ManualPage.h"

#include "CommandLine.h"

#include <sstream>

namespace sbsim {

namespace {

    // Text as man(7) shows it literally: backslashes and hyphens escaped, and a line that would
    // begin with a control character kept as text.
    std::string roff(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            if (c == '\\')
                out += "\\e";
            else if (c == '-')
                out += "\\-";
            else
                out += c;
        }
        if (!out.empty() && (out[0] == '.' || out[0] == '\''))
            out.insert(0, "\\&");
        return out;
    }

    void paragraphs(std::ostringstream& out, const std::vector<std::string>& texts)
    {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0)
                out << ".PP\n";
            out << roff(texts[i]) << '\n';
        }
    }

    void usages(std::ostringstream& out, const CommandSpec& spec)
    {
        for (std::size_t i = 0; i < spec.usages.size(); ++i) {
            if (i > 0)
                out << ".br\n";
            out << ".B sbsim\n" << roff(spec.usages[i]) << '\n';
        }
    }

    void options(std::ostringstream& out, const CommandSpec& spec)
    {
        for (auto& argument : spec.arguments)
            out << ".TP\n.I " << roff(argument.name) << '\n' << roff(argument.help + (argument.required ? " (required)" : "")) << '\n';
        for (auto& option : spec.options) {
            if (option.value.empty())
                out << ".TP\n.B " << roff(option.names) << '\n';
            else
                out << ".TP\n.BI \"" << roff(option.names) << " \" " << roff(option.value) << '\n';
            out << roff(option.help) << '\n';
        }
    }

    void statuses(std::ostringstream& out, const std::vector<ExitStatusSpec>& list)
    {
        for (auto& status : list)
            out << ".TP\n.B " << roff(status.status) << '\n' << roff(status.meaning) << '\n';
    }

    std::string join(const std::vector<std::string>& words)
    {
        std::string text;
        for (auto& word : words)
            text += (text.empty() ? "" : " ") + word;
        return text;
    }

    std::vector<std::string> optionWords(const CommandSpec& spec)
    {
        std::vector<std::string> words;
        for (auto& option : spec.options) {
            std::string names = option.names;
            std::size_t start = 0;
            while (start < names.size()) {
                std::size_t comma = names.find(", ", start);
                words.push_back(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                start = comma == std::string::npos ? names.size() : comma + 2;
            }
        }
        return words;
    }

    // The case arms that complete an option's value: files, folders or nothing to offer.
    void valueCases(std::ostringstream& out, const CommandSpec& spec)
    {
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::vector<std::string> others;
        for (auto& option : spec.options) {
            if (option.value.empty())
                continue;
            std::string name = option.names.substr(option.names.rfind(' ') + 1);
            (option.completes == Completion::File ? files : option.completes == Completion::Folder ? folders : others).push_back(name);
        }
        auto arm = [&](const std::vector<std::string>& names, const char* action) {
            if (names.empty())
                return;
            std::string pattern;
            for (auto& name : names)
                pattern += (pattern.empty() ? "" : "|") + name;
            out << "        " << pattern << ") " << action << "; return ;;\n";
        };
        if (files.empty() && folders.empty() && others.empty())
            return;
        out << "        case $prev in\n";
        arm(files, "COMPREPLY=($(compgen -f -- \"$cur\"))");
        arm(folders, "COMPREPLY=($(compgen -d -- \"$cur\"))");
        arm(others, "COMPREPLY=()");
        out << "        esac\n";
    }

}

std::string manualPage(const std::string& version)
{
    const CommandSpec& program = programSpec();
    std::ostringstream out;
    out << ".\\\" Made from sbsim's command-line description at build time; edit that, not this.\n";
    out << ".TH SBSIM 1 \"\" \"nimbrel " << roff(version) << "\" \"User Commands\"\n";
    out << ".SH NAME\nsbsim \\- " << roff(program.summary) << '\n';
    out << ".SH SYNOPSIS\n";
    usages(out, program);
    for (auto& command : commandSpecs()) {
        out << ".br\n";
        usages(out, command);
    }
    out << ".SH DESCRIPTION\n";
    paragraphs(out, program.description);
    out << ".SH OPTIONS\n";
    options(out, program);
    out << ".SH COMMANDS\n";
    for (auto& command : commandSpecs()) {
        out << ".SS " << roff(command.name) << '\n';
        usages(out, command);
        out << ".PP\n";
        paragraphs(out, command.description);
        options(out, command);
        out << ".PP\nExit status:\n.RS\n";
        statuses(out, command.exitStatuses);
        out << ".RE\n";
    }
    for (auto& [heading, texts] : program.sections) {
        out << ".SH " << roff(heading) << '\n';
        paragraphs(out, texts);
    }
    out << ".SH \"EXIT STATUS\"\n";
    statuses(out, program.exitStatuses);
    return out.str();
}

std::string bashCompletion()
{
    const CommandSpec& program = programSpec();
    std::ostringstream out;
    std::vector<std::string> names;
    for (auto& command : commandSpecs())
        names.push_back(command.name);
    out << "# bash completion for sbsim, made from its command-line description at build time.\n";
    out << "_sbsim()\n{\n";
    out << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    out << "    local command= at=0 i\n";
    out << "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
    out << "        case ${COMP_WORDS[i]} in\n";
    out << "        --root) ((i++)) ;;\n";
    out << "        " << [&] {
        std::string pattern;
        for (auto& name : names)
            pattern += (pattern.empty() ? "" : "|") + name;
        return pattern;
    }() << ") command=${COMP_WORDS[i]}; at=$i; break ;;\n";
    out << "        esac\n    done\n";
    out << "    case $command in\n";
    out << "    \"\")\n";
    valueCases(out, program);
    std::vector<std::string> top = names;
    for (auto& word : optionWords(program))
        top.push_back(word);
    out << "        COMPREPLY=($(compgen -W \"" << join(top) << "\" -- \"$cur\"))\n        ;;\n";
    for (auto& command : commandSpecs()) {
        out << "    " << command.name << ")\n";
        valueCases(out, command);
        std::string optionList = join(optionWords(command));
        if (command.takesWords) {
            // Words by their place after the command's options: the first is the verb, the
            // fourth a value's type; after -bool, its values.
            out << "        local n=0\n";
            out << "        for ((i = at + 1; i < COMP_CWORD; i++)); do\n";
            out << "            case ${COMP_WORDS[i]} in --root) ((i++)) ;; -h|--help) ;; *) ((n++)) ;; esac\n";
            out << "        done\n";
            out << "        case $prev in -bool) COMPREPLY=($(compgen -W \"YES NO\" -- \"$cur\")); return ;; esac\n";
            for (std::size_t place = 0; place < command.arguments.size(); ++place) {
                const ArgumentSpec& argument = command.arguments[place];
                if (argument.completes != Completion::Words)
                    continue;
                std::string words = join(argument.words) + (place == 0 ? " " + optionList : "");
                out << "        if ((n == " << place << ")); then COMPREPLY=($(compgen -W \"" << words << "\" -- \"$cur\")); return; fi\n";
            }
            out << "        COMPREPLY=()\n";
        } else {
            out << "        if [[ $cur == -* ]]; then\n";
            out << "            COMPREPLY=($(compgen -W \"" << optionList << "\" -- \"$cur\"))\n";
            out << "            return\n        fi\n";
            const ArgumentSpec* argument = command.arguments.empty() ? nullptr : &command.arguments[0];
            if (argument && argument->completes == Completion::File)
                out << "        COMPREPLY=($(compgen -f -- \"$cur\"))\n";
            else if (argument && argument->completes == Completion::Words)
                out << "        COMPREPLY=($(compgen -W \"" << join(argument->words) << "\" -- \"$cur\"))\n";
            else
                out << "        COMPREPLY=()\n";
        }
        out << "        ;;\n";
    }
    out << "    esac\n}\n";
    out << "complete -o filenames -F _sbsim sbsim\n";
    return out.str();
}

}
