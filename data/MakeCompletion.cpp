// Writes the bash completion of quiltor-convert from the converter's own table of options, so
// that the two cannot drift apart.
//
//   quiltor_make_completion FILE
#include "cli/Converter.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// How the value of an option is completed, where it is more than free text.
const std::map<std::string, std::string> kValueCompletions = {
    {"output", "_filedir"},
    {"output-dir", "_filedir -d"},
    {"browser", "COMPREPLY=($(compgen -W '0 1 2' -- \"$cur\"))"},
};

std::string Script() {
    std::string words;
    std::string freeValues;
    std::string valueCases;
    std::map<std::string, std::string> unused = kValueCompletions;
    for (const option& entry : quiltor::cli::LongOptions()) {
        // A long option that stands for a short one ('o', 'h') gives its letter as its value.
        const std::string shortName = entry.val < 128 && std::isalpha(entry.val) != 0
                                          ? std::string("-") + static_cast<char>(entry.val)
                                          : "";
        const std::string name = std::string("--") + entry.name;
        const bool takesValue = entry.has_arg == required_argument;
        words += (words.empty() ? "" : " ") + name + (takesValue ? "=" : "");
        words += shortName.empty() ? "" : " " + shortName;
        if (!takesValue) {
            continue;
        }
        const std::string pattern = name + (shortName.empty() ? "" : "|" + shortName);
        if (const auto special = unused.find(entry.name); special != unused.end()) {
            valueCases += "    " + pattern + ")\n        " + special->second +
                          "\n        return\n        ;;\n";
            unused.erase(special);
        } else {
            freeValues += (freeValues.empty() ? "" : "|") + pattern;
        }
    }
    if (!unused.empty()) {
        throw std::runtime_error("no option --" + unused.begin()->first);
    }
    return "# bash completion for quiltor-convert, made from its table of options.\n"
           "_quiltor_convert() {\n"
           "    local cur prev words cword split\n"
           "    _init_completion -s || return\n"
           "    case $prev in\n" +
           valueCases + "    " + freeValues +
           ")\n        return\n        ;;\n"
           "    esac\n"
           "    $split && return\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           words +
           "' -- \"$cur\"))\n"
           "        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
           "        return\n"
           "    fi\n"
           "    # Any file: the converter tells a picture by its first bytes, not by its name.\n"
           "    _filedir\n"
           "}\n"
           "complete -F _quiltor_convert quiltor-convert\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quiltor_make_completion FILE\n", stderr);
        return 2;
    }
    try {
        std::ofstream file(argv[1], std::ios::binary);
        file << Script();
        file.close();
        // A folder that is not there or a full disk must fail the build, not leave no script.
        if (!file) {
            std::fprintf(stderr, "quiltor_make_completion: cannot write %s: %s\n", argv[1],
                         std::strerror(errno));
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quiltor_make_completion: %s\n", error.what());
        return 1;
    }
    return 0;
}
