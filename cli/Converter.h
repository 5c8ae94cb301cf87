#pragma once

#include "conversion/PageShaping.h"
#include "platform/Colour.h"

#include <cstdio>
#include <getopt.h>
#include <optional>
#include <span>
#include <string>
#include <vector>

// quiltor-convert: the table writers without a window, for scripts, batches and servers.
namespace quiltor::cli {

// "-" as a picture is standard input, whose page goes to standard output.
struct Options {
    bool classic = false;                 // the window's page instead of the page for today
    bool fragment = false;                // the page for today's table alone
    bool merge = true;                    // the page for today's rectangles of one colour
    int cell = 1;                         // screen pixels a picture pixel's side shows as
    conversion::PageShaping shaping;      // how the page for today's picture is shaped
    bool plain = false;                   // one cell per pixel instead of one per run
    std::string fill;                     // text inside every coloured cell
    int browser = 0;                      // index into the browser list; 1 adds the top row
    std::string topRow = "__";            // text of the top row's cells
    std::optional<std::string> name;      // one picture only; the name its page's title shows
    std::optional<std::string> alt;       // what screen readers call the picture
    bool eml = false;                     // the page for today as a draft message
    std::optional<std::string> subject;   // the draft's subject; the picture's name if none
    std::optional<std::string> output;    // one picture only; "-" is standard output
    std::optional<std::string> outputDir; // pages go there, under their default names
    Colour background = 0xFFFFFF;         // under the transparent pixels of other formats
    std::vector<std::string> pictures;
};

struct Command {
    enum class Action { Convert, Help, Version, Usage } action = Action::Convert;
    Options options;
    std::string error; // with Action::Usage
};

Command ParseArguments(std::span<const char* const> arguments);
// The long options ParseArguments knows, as getopt_long takes them, without the closing entry.
std::span<const option> LongOptions();

std::string HelpText();
std::string VersionText();

// Converts every picture, reporting each failure on err as "PATH: message"; a failure does not
// stop the others. Returns the exit status: 0, or 1 when any picture failed. With progress set,
// a progress bar is drawn on err for work that takes longer than a moment.
int Convert(const Options& options, std::FILE* err, bool progress);

// Where a picture's document goes without -o: the picture's own path with its last extension
// replaced by ".html", or ".eml" for a draft message (added to a name without one), "/" the only
// delimiter.
std::string DefaultOutputPath(const std::string& picture, bool eml = false);

} // namespace quiltor::cli
