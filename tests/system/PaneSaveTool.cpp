// Not a test by itself: saves a short table from the pane to the path given, so that a test can
// watch the system calls of a save (SyncedSaves.sh).
#include "document/TextPane.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quiltor::document::TextPane pane;
    pane.EnterTableMode();
    pane.Lines().Add("<HTML>");
    pane.Lines().Add("</HTML>");
    pane.Lines().SaveToFile(argv[1]);
    return 0;
}
