// The text pane in table mode: a million generated lines added one by one through Lines.Add and
// then shown, against handing the editor the same text in one call; memory per byte of text;
// saving the document. And the about document: BYTES of formatting runs in one paragraph,
// loaded and shown.
//
//   quiltor_bench_pane add|single [LINES] [SAVE_TO]
//   quiltor_bench_pane runs [BYTES]
#include "bench/Memory.h"
#include "document/TextPane.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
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

// An about document of bytes of bold and plain runs, all in one paragraph, loaded and shown.
int LoadRuns(QApplication& application, long bytes) {
    std::string rtf = "{\\rtf1\\ansi ";
    while (static_cast<long>(rtf.size()) < bytes) {
        rtf += "\\b a\\b0 a";
    }
    rtf += "}";
    const std::string path = "/tmp/quiltor-bench-runs.rtf";
    std::ofstream(path, std::ios::binary) << rtf;
    quiltor::document::TextPane pane;
    pane.resize(800, 600);
    pane.show();
    application.processEvents();
    const auto start = Clock::now();
    pane.EnterAboutMode(path);
    application.processEvents();
    std::printf("runs: %zu bytes of RTF in one paragraph loaded and shown in %.3f s\n", rtf.size(),
                Seconds(start));
    std::remove(path.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "add";
    if (mode == "runs") {
        return LoadRuns(application, argc > 2 ? std::stol(argv[2]) : 1000000);
    }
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
