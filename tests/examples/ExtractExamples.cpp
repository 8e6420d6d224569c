// Turns the examples in a public header's comments into a translation unit, so that the build
// compiles them and an example that no longer matches the code breaks the build.
//
//     extract-examples <header> <include name> <accepted.cpp> [<rejected.cpp>]
//
// An example is a run of comment lines indented by four spaces after the "// ", following an
// empty comment line. It is compiled as the body of a function, or at namespace scope when it
// opens with a declaration (template, class, struct, static, a function of its own, or a member
// defined outside its class). An example whose lines end with "// does not compile" shows what the types refuse:
// those go, one function each, into the second file, which the examples test builds expecting
// the compiler to reject it. #line directives point every error at the header's own line.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view examplePrefix = "//     ";
constexpr std::string_view rejectedMark = "// does not compile";

struct Example {
    std::size_t firstLine { 0 }; // 1-based line of the header
    std::vector<std::string> lines;
    bool rejected { false };
};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view trimmedRight(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::vector<Example> examplesOf(const std::vector<std::string>& header)
{
    std::vector<Example> examples;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (!startsWith(header[i], examplePrefix) || i == 0 || trimmedRight(header[i - 1]) != "//")
            continue;
        Example example;
        example.firstLine = i + 1;
        for (; i < header.size() && startsWith(header[i], examplePrefix); ++i) {
            std::string_view code = std::string_view(header[i]).substr(examplePrefix.size());
            example.rejected = example.rejected || endsWith(trimmedRight(code), rejectedMark);
            example.lines.emplace_back(code);
        }
        examples.push_back(std::move(example));
    }
    return examples;
}

bool atNamespaceScope(const Example& example)
{
    std::string_view first = example.lines.front();
    // A function of its own, which says in its parameters what the example is given.
    if (example.lines.size() > 1 && trimmedRight(example.lines[1]) == "{" && !endsWith(trimmedRight(first), ";"))
        return true;
    for (std::string_view opening : { "template<", "class ", "struct ", "static ", "namespace " }) {
        if (startsWith(first, opening))
            return true;
    }
    // A member function defined outside its class: "Class UIView::staticClass()".
    std::size_t space = first.find(' ');
    std::size_t scope = first.find("::");
    std::size_t paren = first.find('(');
    return space != std::string_view::npos && scope != std::string_view::npos && paren != std::string_view::npos && space < scope
        && scope < paren && first.find('=') == std::string_view::npos && !endsWith(trimmedRight(first), ";");
}

void writeExample(std::ostream& out, const Example& example, const std::string& header, const std::string& function)
{
    bool global = atNamespaceScope(example);
    if (!global)
        out << "void " << function << "();\nvoid " << function << "()\n{\n";
    out << "#line " << example.firstLine << " \"" << header << "\"\n";
    for (const std::string& line : example.lines)
        out << line << '\n';
    if (!global)
        out << "}\n";
    out << '\n';
}

bool writeIfChanged(const std::filesystem::path& path, const std::string& content)
{
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
        std::stringstream old;
        old << existing.rdbuf();
        if (old.str() == content)
            return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

std::string preamble(const std::string& header, const std::string& includeName)
{
    // Every layer's umbrella first: an example may show its header's types together with the
    // layers above it, as a caller sees them.
    std::string text = "// Made from " + header + " by extract-examples; edit the header, not this file.\n";
    for (const char* umbrella : { "runtime/Runtime.h", "foundation/Foundation.h", "quartz/Quartz.h", "uikit/UIKit.h",
             "substrate/Substrate.h", "substrate/Loader.h", "springboard/SpringBoard.h" })
        text += std::string("#include <") + umbrella + ">\n";
    text += "#include <" + includeName + ">\n\n";
    return text;
}

}

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::cerr << "extract-examples: usage: extract-examples <header> <include name> <accepted.cpp> [<rejected.cpp>]\n";
        return 2;
    }
    std::string header = argv[1];
    std::ifstream in(header);
    if (!in) {
        std::cerr << "extract-examples: " << header << ": cannot be read\n";
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    std::string stem = std::filesystem::path(header).stem().string();
    std::ostringstream accepted;
    std::ostringstream rejected;
    accepted << preamble(header, argv[2]);
    rejected << preamble(header, argv[2]);
    std::size_t rejectedCount = 0;
    for (const Example& example : examplesOf(lines)) {
        std::string function = "headerExample_" + stem + "_" + std::to_string(example.firstLine);
        writeExample(example.rejected ? static_cast<std::ostream&>(rejected) : accepted, example, header, function);
        rejectedCount += example.rejected;
    }
    if (rejectedCount && argc != 5) {
        std::cerr << "extract-examples: " << header << ": has an example that must not compile, but no file was given for it\n";
        return 1;
    }
    if (!writeIfChanged(argv[3], accepted.str()) || (argc == 5 && !writeIfChanged(argv[4], rejected.str()))) {
        std::cerr << "extract-examples: cannot write the examples of " << header << "\n";
        return 1;
    }
    return 0;
}
