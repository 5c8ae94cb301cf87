#include "platform/AtomicFile.h"
#include "ui/Program.h"
#include "widgets/NoSettings.h"

#include <QApplication>

int main() {
    // A save cut short by a signal or the file-size limit leaves no temporary file behind.
    quiltor::SetUpSignalsForSaving();
    // The program reads no arguments; Qt is not handed any to read either.
    char name[] = "quiltor";
    char* arguments[] = {name, nullptr};
    int count = 1;
    QApplication application(count, arguments);
    QApplication::setApplicationName(QStringLiteral("Quiltor"));
    quiltor::KeepNoSettings();

    quiltor::ui::Program program;
    program.MainForm.show();
    return QApplication::exec();
}
