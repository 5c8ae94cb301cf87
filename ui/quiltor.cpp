#include "platform/AtomicFile.h"
#include "ui/CommandLine.h"
#include "ui/Program.h"
#include "widgets/NoSettings.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    const quiltor::ui::WindowCommand command =
        quiltor::ui::ParseWindowArguments(std::span<const char* const>(argv, argc));
    switch (command.action) {
    case quiltor::ui::WindowCommand::Action::Help:
        std::fputs(quiltor::ui::WindowHelpText().c_str(), stdout);
        return 0;
    case quiltor::ui::WindowCommand::Action::Version:
        std::fputs(quiltor::ui::WindowVersionText().c_str(), stdout);
        return 0;
    case quiltor::ui::WindowCommand::Action::Usage:
        std::fprintf(stderr, "quiltor: %s\nTry 'quiltor --help'.\n", command.error.c_str());
        return 2;
    case quiltor::ui::WindowCommand::Action::Run:
        break;
    }
    // A save cut short by a signal or the file-size limit leaves no temporary file behind.
    quiltor::SetUpSignalsForSaving();
    // Qt is handed none of the arguments: they are the program's own.
    char name[] = "quiltor";
    char* arguments[] = {name, nullptr};
    int count = 1;
    QApplication application(count, arguments);
    QApplication::setApplicationName(QStringLiteral("Quiltor"));
    quiltor::KeepNoSettings();

    // Started anywhere, the window finds its about document where it is installed.
    quiltor::ui::Program program(QCoreApplication::applicationDirPath().toStdString());
    program.MainForm.show();
    if (command.picture) {
        // Once the window is up, so that a refusal shows over it.
        QMetaObject::invokeMethod(
            &program.MainForm, [&] { program.MainForm.OpenAtStart(*command.picture); },
            Qt::QueuedConnection);
    }
    return QApplication::exec();
}
