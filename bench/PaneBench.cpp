// The text pane in table mode: a million generated lines added one by one through Lines.Add and
// then shown, against handing the editor the same text in one call; memory per byte of text;
// saving the document.
//
//   quiltor_bench_pane add|single [LINES] [SAVE_TO]
#include "bench/Memory.h"
#include "document/TextPane.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using quiltor::bench::ResidentNow;
using quiltor::bench::ResidentPeak;

// The i-th line of a plain table: a cell of some colour.
void Line(long i, std::string& line) {
    static const char digits[] = "0123456789ABCDEF";
    line = "  <TD BGCOLOR=\"#000000\"></TD>";
    for (int k = 0; k < 6; ++k) {
        line[16 + k] = digits[(i >> (4 * k)) & 15];
    }
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "add";
    const long lines = argc > 2 ? std::stol(argv[2]) : 1000000;
    quiltor::document::TextPane pane;
    pane.resize(800, 600);
    pane.EnterTableMode();

    std::string text; // for the single call only
    std::string line;
    if (mode == "single") {
        for (long i = 0; i < lines; ++i) {
            Line(i, line);
            text.append(line).push_back('\n');
        }
    }
    const long before = ResidentNow();
    const auto start = Clock::now();
    std::uint64_t bytes = 0;
    if (mode == "single") {
        pane.SetText(text);
        bytes = text.size();
    } else {
        for (long i = 0; i < lines; ++i) {
            Line(i, line);
            pane.Lines().Add(line);
            bytes += line.size() + 1;
        }
    }
    pane.show();
    application.processEvents();
    const double seconds = Seconds(start);
    const long grown = ResidentPeak() - before;
    std::printf("%s: %ld lines, %llu bytes of text in %.3f s; memory grew by %.1f MiB at most, "
                "%.2f bytes per byte of text\n",
                mode.c_str(), lines, static_cast<unsigned long long>(bytes), seconds,
                grown / 1048576.0, static_cast<double>(grown) / static_cast<double>(bytes));
    if (argc > 3) {
        const auto saveStart = Clock::now();
        pane.Lines().SaveToFile(argv[3]);
        std::printf("save: %.3f s\n", Seconds(saveStart));
    }
    return 0;
}
