/*
 * Turns the command line of quiltor-convert into a Command: an action, an error text and the
 * Options that the conversion reads. ParseArguments lets getopt_long walk the arguments, stores
 * values through SetValue and its helpers, then applies --pixel-exact and --email, and checks the
 * combination last, when the derived settings are in place. The helpers share one convention: they
 * return an empty string when all is well and otherwise the text for the user, which becomes a
 * usage error. getopt_long keeps its state in global variables, so two parses must not run at the
 * same time.
 */
#include "cli/Converter.h"
#include "conversion/TodayPage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <getopt.h>
#include <string_view>

#ifndef QUILTOR_VERSION
// Stands in when the build defines no version. A definition from the build has to be a quoted
// string, since VersionText joins it to a std::string.
#define QUILTOR_VERSION "unknown"
#endif

namespace quiltor::cli {

namespace {

// The fill and top-row text that make every cell one screen pixel in today's browsers.
constexpr const char* kOnePixel = R"(<div style="width:1px;height:1px"></div>)";

// The largest side and factor a picture is resampled to or by.
constexpr int kMaxSide = 65535;
// An int although it is compared with a double: std::to_string then puts 64 into SetScale's
// message, where a double would give 64.000000.
constexpr int kMaxScale = 64;
// The most colours a picture is brought down to, as libimagequant allows.
constexpr int kMaxColours = 256;
// The most bytes a page may be asked to fit in: a terabyte.
constexpr std::uint64_t kMaxBudget = 1'000'000'000'000;
// What --email asks a table to fit in: Gmail clips a message larger than 102,400 bytes, and
// the mail program's own markup and the message's text need the other 10 KiB.
constexpr std::uint64_t kEmailBudget = 92'160;

// Long options without a short form are told apart by these values.
enum LongOnly : int {
    // Starts above the range of a character, so that no value here can equal 'h', 'o', ':' or '?',
    // which the same switch in ParseArguments handles.
    kPlain = 256,
    kFill,
    kBrowser,
    kTopRow,
    kName,
    kOutputDir,
    kPixelExact,
    kBackground,
    kClassic,
    kFragment,
    kMerge,
    kNoMerge,
    kCell,
    kWidth,
    kHeight,
    kScale,
    kColours,
    kDither,
    kMaxBytes,
    kEmail,
    kAlt,
    kEml,
    kSubject,
    kVersion,
};

// The null third field makes getopt_long return the fourth as its result; "output" and "help"
// return the letters of their short forms, so both spellings take one path. A new option without a
// value also needs a case in ParseArguments and a place in Refusal's list. One with a value needs
// a case in SetValue and, if it shapes the page for today, a place in the todayGiven test. The row
// of zeros ends the table for getopt_long and must stay last.
constexpr option kLongOptions[] = {
    {"plain", no_argument, nullptr, kPlain},
    {"fill", required_argument, nullptr, kFill},
    {"browser", required_argument, nullptr, kBrowser},
    {"top-row", required_argument, nullptr, kTopRow},
    {"name", required_argument, nullptr, kName},
    {"output", required_argument, nullptr, 'o'},
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"pixel-exact", no_argument, nullptr, kPixelExact},
    {"classic", no_argument, nullptr, kClassic},
    {"fragment", no_argument, nullptr, kFragment},
    {"merge", no_argument, nullptr, kMerge},
    {"no-merge", no_argument, nullptr, kNoMerge},
    {"cell", required_argument, nullptr, kCell},
    {"width", required_argument, nullptr, kWidth},
    {"height", required_argument, nullptr, kHeight},
    {"scale", required_argument, nullptr, kScale},
    {"colors", required_argument, nullptr, kColours},
    {"dither", no_argument, nullptr, kDither},
    {"max-bytes", required_argument, nullptr, kMaxBytes},
    {"email", no_argument, nullptr, kEmail},
    {"alt", required_argument, nullptr, kAlt},
    {"eml", no_argument, nullptr, kEml},
    {"subject", required_argument, nullptr, kSubject},
    {"background", required_argument, nullptr, kBackground},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// ':' first: a missing value is told apart from an unknown option.
constexpr char kShortOptions[] = ":ho:";

// What the options ask of the pictures together.
std::string CheckPictures(const Options& options) {
    // Runs after the options have been parsed, since pictures may stand before, between or after
    // them on the command line.
    if (options.pictures.empty()) {
        return "no picture given";
    }
    // PagePath gives the same -o path for every picture, so a second page would go where the first
    // one went.
    if (options.output && options.pictures.size() > 1) {
        return "-o takes one picture only";
    }
    if (options.name && options.pictures.size() > 1) {
        return "--name takes one picture only";
    }
    if (std::count(options.pictures.begin(), options.pictures.end(), "-") > 1) {
        return "standard input can be read once";
    }
    return "";
}

// The colour under transparent pixels, as RRGGBB in hexadecimal.
std::string SetBackground(Options& options, const std::string& value) {
    // Checked in full before std::stoul, which by itself would take a sign, leading spaces or a 0x
    // prefix, and would throw on text that is no number. The cast matters because std::isxdigit is
    // undefined for a negative char, such as a byte of UTF-8 text.
    const bool hex = value.size() == 6 && std::all_of(value.begin(), value.end(), [](char c) {
                         return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    if (!hex) {
        return "--background takes a colour as RRGGBB, not '" + value + "'";
    }
    const unsigned long rgb = std::stoul(value, nullptr, 16);
    // Colour holds red in its lowest byte, so red and blue change places and green stays. For
    // FF8040, rgb is 0xFF8040: red gives 0xFF, green 0x8000 and blue 0x40 << 16 = 0x400000,
    // together 0x4080FF.
    options.background =
        static_cast<Colour>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
    return "";
}

// A whole number from least to most for option, into number; an error text otherwise.
std::string SetWholeNumber(int& number, const std::string& option, const std::string& value,
                           int least, int most) {
    int parsed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // The whole value must be used up: "12px" parses as 12 but stops before the p, and is refused.
    // An empty value, a leading space or a plus sign fails in from_chars, as does a number too
    // large for an int. The target is written only after all tests pass.
    if (error != std::errc() || end != value.data() + value.size() || parsed < least ||
        parsed > most) {
        return option + " takes a whole number from " + std::to_string(least) + " to " +
               std::to_string(most) + ", not '" + value + "'";
    }
    number = parsed;
    return "";
}

// The same for a setting that may be absent: on an error the optional keeps what it held. The
// local int selects the overload above, so this does not call itself.
std::string SetWholeNumber(std::optional<int>& number, const std::string& option,
                           const std::string& value, int least, int most) {
    int parsed = 0;
    std::string error = SetWholeNumber(parsed, option, value, least, most);
    if (error.empty()) {
        number = parsed;
    }
    return error;
}

// The bytes a page must fit in: 1 to a terabyte.
std::string SetBudget(Options& options, const std::string& value) {
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
    // from_chars takes no minus sign for an unsigned type, so "-1" is refused here and does not
    // wrap round to a huge budget.
    if (error != std::errc() || end != value.data() + value.size() || bytes < 1 ||
        bytes > kMaxBudget) {
        return "--max-bytes takes a whole number of bytes from 1 to " + std::to_string(kMaxBudget) +
               ", not '" + value + "'";
    }
    options.shaping.budget = bytes;
    return "";
}

// The factor the picture is resampled by: above 0, at most 64.
std::string SetScale(Options& options, const std::string& value) {
    double factor = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), factor);
    // Written as !(factor > 0) and not as factor <= 0 because from_chars also reads "nan", for
    // which every ordered comparison is false. "inf" is caught by the upper limit.
    if (error != std::errc() || end != value.data() + value.size() || !(factor > 0) ||
        factor > kMaxScale) {
        return "--scale takes a factor above 0 and at most " + std::to_string(kMaxScale) +
               ", such as 0.5, not '" + value + "'";
    }
    options.shaping.scale = factor;
    return "";
}

// Sets what an option with a value asks; an error text when the value is wrong.
std::string SetValue(Options& options, int option, std::string value) {
    // An option given twice keeps its last value, as each case overwrites what is there. The text
    // options are stored unchecked and may be empty; the numbers, the colour and the browser are
    // checked.
    switch (option) {
    case kFill:
        options.fill = std::move(value);
        break;
    case kTopRow:
        options.topRow = std::move(value);
        break;
    case kName:
        options.name = std::move(value);
        break;
    case 'o':
        options.output = std::move(value);
        break;
    case kOutputDir:
        options.outputDir = std::move(value);
        break;
    case kAlt:
        options.alt = std::move(value);
        break;
    case kSubject:
        options.subject = std::move(value);
        break;
    case kBackground:
        return SetBackground(options, value);
    case kCell:
        // The screen pixels a picture pixel's side shows as.
        return SetWholeNumber(options.cell, "--cell", value, 1, conversion::kMaxCell);
    case kWidth:
        return SetWholeNumber(options.shaping.width, "--width", value, 1, kMaxSide);
    case kHeight:
        return SetWholeNumber(options.shaping.height, "--height", value, 1, kMaxSide);
    case kScale:
        return SetScale(options, value);
    case kColours:
        return SetWholeNumber(options.shaping.colours, "--colors", value, 2, kMaxColours);
    case kMaxBytes:
        return SetBudget(options, value);
    // Any option without a case of its own lands here and would be judged as --browser, so a new
    // option with a value must get a case above.
    default: // kBrowser
        if (value != "0" && value != "1" && value != "2") {
            return "--browser takes 0, 1 or 2, not '" + value + "'";
        }
        // The test above leaves a single digit, so subtracting '0' gives its number: "2" becomes
        // 2.
        options.browser = value[0] - '0';
    }
    return "";
}

// What getopt_long refused, in words: the argument as given names the option.
std::string Refusal(int result, const char* argument) {
    // Cuts off a value joined with '=', so "--plain=yes" is reported as "--plain takes no value".
    // Without '=', find returns npos and substr keeps the whole argument. A shortened option is
    // named as the user typed it.
    const std::string given = argument;
    const std::string name = given.substr(0, given.find('='));
    if (result == ':') {
        return name + " needs a value";
    }
    // For a long option given a value it does not take, getopt_long leaves that option's own value
    // in optopt. The list must therefore hold each no_argument entry of kLongOptions; one left out
    // would fall through to the next test, which prints optopt as a character.
    if (optopt == kPlain || optopt == kPixelExact || optopt == 'h' || optopt == kVersion ||
        optopt == kClassic || optopt == kFragment || optopt == kMerge || optopt == kNoMerge ||
        optopt == kDither || optopt == kEmail || optopt == kEml) {
        return name + " takes no value";
    }
    // An unknown short option leaves its letter in optopt; an unknown or ambiguous long one leaves
    // 0. The letter is used and not the argument because in a group such as "-xy" getopt_long has
    // not yet moved past the argument when it refuses x, so optind - 1 points at the one before.
    if (optopt != 0) {
        return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
    }
    return "unknown or ambiguous option '" + given + "'";
}

// What --pixel-exact sets, unless the options set it themselves.
std::string ApplyPixelExact(Options& options, bool given, bool settingsGiven) {
    if (!given) {
        return "";
    }
    // Refused, since the assignments below would silently replace the user's own values.
    if (settingsGiven) {
        return "--pixel-exact sets --fill, --browser and --top-row itself";
    }
    // With --plain the fill is enough, as each pixel has a cell of its own; the browser and top
    // row are then left alone.
    options.fill = kOnePixel;
    if (!options.plain) {
        // Only a first row of one-pixel cells gives a run-length page's columns their width.
        options.browser = 1;
        options.topRow = kOnePixel;
    }
    return "";
}

// What the options ask together, after --pixel-exact and --email have set theirs.
std::string CheckCombination(const Options& options, bool todayGiven) {
    // PagePath looks at -o first, so the folder would be ignored.
    if (options.output && options.outputDir) {
        return "-o and --output-dir cannot go together";
    }
    if (options.subject && !options.eml) {
        return "--subject goes with --eml";
    }
    if (options.shaping.dither && !options.shaping.colours) {
        return "--dither goes with --colors";
    }
    if (options.shaping.scale && (options.shaping.width || options.shaping.height)) {
        return "--scale cannot go with --width or --height";
    }
    // By now classic is also true for --fill, --browser, --top-row and --pixel-exact. "--fill=x
    // --cell=2" is therefore refused here although --classic was not typed, and the message names
    // both groups.
    if (options.classic && todayGiven) {
        return "--fragment, --merge, --no-merge, --cell, --width, --height, --scale, --colors, "
               "--dither, --max-bytes, --email, --alt, --eml and --subject shape the page for "
               "today; --classic, --fill, --browser, --top-row and --pixel-exact make the "
               "window's page";
    }
    return CheckPictures(options);
}

} // namespace

// Expects the program's name as the first argument, as main receives it, because getopt_long
// starts reading at the second. The first error ends the parse, and so does --help or --version,
// so what follows them is not looked at.
Command ParseArguments(std::span<const char* const> arguments) {
    Command command;
    Options& options = command.options;
    const auto usage = [&command](std::string error) {
        command.action = Command::Action::Usage;
        command.error = std::move(error);
        return command;
    };
    // getopt_long moves the pictures behind the options in its own array of pointers.
    std::vector<char*> argv;
    for (const char* argument : arguments) {
        // getopt_long wants pointers to non-const characters but only reorders the pointers; the
        // caller's strings are not written to. They must outlive the parse, as optarg points into
        // them, while the options keep copies.
        argv.push_back(const_cast<char*>(argument));
    }
    // Ends the array as main's argv ends; argc below does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    optind = 0; // a fresh start, also when parsed before
    // Keeps getopt_long from printing messages of its own; Refusal words them instead.
    opterr = 0;
    bool pixelExact = false;
    bool settingsGiven = false;
    bool todayGiven = false;
    bool email = false;
    for (int option;
         (option = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr)) != -1;) {
        switch (option) {
        case 'h':
            command.action = Command::Action::Help;
            return command;
        case kVersion:
            command.action = Command::Action::Version;
            return command;
        case kPlain:
            options.plain = true;
            break;
        case kPixelExact:
            pixelExact = true;
            break;
        case kClassic:
            options.classic = true;
            break;
        case kFragment:
            options.fragment = true;
            todayGiven = true;
            break;
        case kDither:
            options.shaping.dither = true;
            todayGiven = true;
            break;
        case kEmail:
            email = true;
            todayGiven = true;
            break;
        case kEml:
            options.eml = true;
            todayGiven = true;
            break;
        case kMerge:
        case kNoMerge:
            // The last of --merge and --no-merge wins. Either one counts as a wish for today's
            // page, even --merge, which only asks for the default.
            options.merge = option == kMerge;
            todayGiven = true;
            break;
        case ':':
        case '?':
            return usage(Refusal(option, argv[static_cast<std::size_t>(optind) - 1]));
        default:
            // These two flags record which kind of page was asked for, and CheckCombination
            // refuses a mix. Options that serve both kinds, such as --name and --background, set
            // neither. --subject is not listed because it is refused without --eml, which sets
            // todayGiven itself.
            settingsGiven =
                settingsGiven || option == kFill || option == kBrowser || option == kTopRow;
            todayGiven = todayGiven || option == kCell || option == kWidth || option == kHeight ||
                         option == kScale || option == kColours || option == kMaxBytes ||
                         option == kAlt;
            // optarg is not null here: every option that reaches this branch is declared with a
            // required value.
            if (std::string error = SetValue(options, option, optarg); !error.empty()) {
                return usage(error);
            }
        }
    }
    // From optind on stand the arguments that are not options, in the order given. A lone "-" is
    // among them, and so is anything after "--", which allows a picture whose name starts with a
    // dash.
    for (int i = optind; i < argc; ++i) {
        options.pictures.emplace_back(argv[static_cast<std::size_t>(i)]);
    }
    if (std::string error = ApplyPixelExact(options, pixelExact, settingsGiven); !error.empty()) {
        return usage(error);
    }
    // Applied after the loop so that the order of options does not matter: "--email
    // --max-bytes=50000" and the reverse both keep 50,000, and --email alone gives 92,160.
    if (email) {
        options.fragment = true;
        options.shaping.budget = options.shaping.budget.value_or(kEmailBudget);
    }
    // The window's settings make the window's page.
    options.classic = options.classic || pixelExact || settingsGiven;
    // Has to come after the lines above, which fill in classic, the fragment and the budget.
    if (std::string error = CheckCombination(options, todayGiven); !error.empty()) {
        return usage(error);
    }
    return command;
}

// Leaves out the closing row of zeros, so callers can loop over real options only. The span refers
// to a constant table and stays valid for the whole run.
std::span<const option> LongOptions() {
    return std::span(kLongOptions).first(std::size(kLongOptions) - 1);
}

// The limits and defaults in this text are written out by hand, so a change to kMaxColours or
// kEmailBudget, or to a default, has to be made here as well.
std::string HelpText() {
    return R"(Usage: quiltor-convert [OPTION]... PICTURE...
Turns each picture (.bmp, .png, .jpg, .gif, .webp; .ico, .wmf and .emf are read but have no
pixels to convert) into an HTML page whose body is a borderless table of coloured cells. A
file's first bytes say its format; its extension only when they show none. "-" as the picture
reads a picture from standard input and writes its page to standard output.

  quiltor-convert photo.png              a page for today's browsers: photo.html
  quiltor-convert --email logo.png       a table to paste into an e-mail, at most 92,160 bytes
  quiltor-convert --cell 8 sprite.gif    pixel art, each pixel 8 x 8 screen pixels
  quiltor-convert --email --eml logo.png a draft e-mail holding the table: logo.eml

The page for today (the default) shows the picture pixel for pixel in today's browsers and
e-mail clients (Chromium, Firefox, WebKit): HTML attributes only, rectangles of one colour as
one cell, UTF-8, one image to screen readers.
  --fragment          the table alone, without the document around it
  --no-merge          one cell per run of equal pixels in a row (--merge: rectangles, default)
  --cell=N            each picture pixel as N x N screen pixels, 1 to 64 (default 1)
  --width=W, --height=H
                      the picture resampled (Lanczos) to W or H pixels, the aspect kept when
                      one is given
  --scale=F           the picture resampled by the factor F (0.5: half as wide and high)
  --colors=N          at most N colours, 2 to 256 (libimagequant), without dithering, which
                      breaks runs; --dither to dither all the same
  --max-bytes=N       the largest picture (the same aspect, and the colours of --colors)
                      whose page takes at most N bytes; what it came to is told on standard
                      error
  --email             the table alone in at most 92,160 bytes, which leaves 10 KiB of
                      Gmail's 102,400 for the message around it: --fragment --max-bytes=92160
  --alt=TEXT          what screen readers call the picture (default: its file name);
                      --alt="" marks it as decoration
  --eml               the page as a draft e-mail (photo.eml) that a mail program opens as a
                      new message: its HTML and, as plain text, the alternative text
  --subject=TEXT      the draft's subject (default: the picture's file name)

The window's page, as Quiltor's window writes it (windows-1252, CR LF):
  --classic           that page, with the window's first settings
  --fill=TEXT         text put inside every coloured cell, as it is (default: none)
  --browser=0|1|2     0 Not Specified, 1 Netscape & IE 3 (adds a top row), 2 IE 4.0 (default 0)
  --top-row=TEXT      text of the top row's cells (default: __)
  --pixel-exact       the fill (and for a run-length page the browser and top row) with which
                      today's browsers show that page pixel for pixel
  --fill, --browser, --top-row and --pixel-exact make the window's page.

For both:
  --plain             one cell per pixel (default: one cell per run of equal pixels)
  --background=RRGGBB the colour under transparent pixels of PNG, GIF and WebP pictures
                      (default: FFFFFF, white)
  --name=NAME         the picture's name in the page's title (default: its file name, or stdin)
  -o, --output=FILE   write to FILE ("-" for standard output); one picture only. Without it
                      each page goes beside its picture: photo.bmp gives photo.html
  --output-dir=DIR    write each page into DIR instead, under the same name; DIR is made
                      (as mkdir -p makes it) when it is not there
  -h, --help          show this text
      --version       show the version

Long options may be shortened to any unambiguous start.

Exit status: 0 when every picture was converted, 1 when any failed, 2 for a usage error.
)";
}

std::string VersionText() {
    return std::string("quiltor-convert ") + QUILTOR_VERSION + "\n";
}

} // namespace quiltor::cli
