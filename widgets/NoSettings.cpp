#include "widgets/NoSettings.h"

#include <QSettings>

namespace quiltor {

void KeepNoSettings() {
    // Nothing can be made below /dev/null, whoever runs the program.
    const QString nowhere = QStringLiteral("/dev/null/quiltor-keeps-no-settings");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
    }
}

} // namespace quiltor
