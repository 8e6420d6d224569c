// Writes sbsim's manual page and bash completion, at build time, from the command line's one
// description: sbsim-manual --version V --manual FILE --completion FILE.

#include "ManualPage.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

bool write(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.flush();
    if (file)
        return true;
    std::cerr << "sbsim-manual: cannot write " << path << ": " << std::strerror(errno) << '\n';
    return false;
}

}

int main(int argc, char** argv)
{
    CLI::App app { "Writes sbsim's manual page and bash completion." };
    std::string version;
    std::string manual;
    std::string completion;
    app.add_option("--version", version, "the version the page names")->required();
    app.add_option("--manual", manual, "where the manual page goes")->required();
    app.add_option("--completion", completion, "where the bash completion goes")->required();
    CLI11_PARSE(app, argc, argv);
    bool written = write(manual, sbsim::manualPage(version));
    return write(completion, sbsim::bashCompletion()) && written ? 0 : 1;
}
