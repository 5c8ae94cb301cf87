#include "ui/Program.h"

#include <QApplication>

int main() {
    // The program reads no arguments; Qt is not handed any to read either.
    char name[] = "quiltor";
    char* arguments[] = {name, nullptr};
    int count = 1;
    QApplication application(count, arguments);
    QApplication::setApplicationName(QStringLiteral("Quiltor"));

    quiltor::ui::Program program;
    program.MainForm.show();
    return QApplication::exec();
}
