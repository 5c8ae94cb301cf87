#include "widgets/FileDialogs.h"

#include "widgets/ModalDialogs.h"
#include "widgets/PicturePreview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

namespace quiltor {

namespace {

// "*.*" matches every name on Windows, only names with a dot here.
QString QtPatterns(const QString& patterns) {
    QStringList list = patterns.split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : list) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*")) {
            pattern = QStringLiteral("*");
        }
    }
    return list.join(u' ');
}

} // namespace

QStringList NameFilters(std::string_view filter) {
    const QStringList parts =
        QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        filters.append(parts[i] + QStringLiteral(" (") + QtPatterns(parts[i + 1]) + u')');
    }
    return filters;
}

FileDialog::FileDialog(QWidget* owner, std::string_view filter, QFileDialog::AcceptMode mode)
    : owner_(owner), filters_(NameFilters(filter)), mode_(mode) {}

FileDialog::~FileDialog() = default;

QFileDialog& FileDialog::Dialog() {
    if (!dialog_) {
        dialog_ = std::make_unique<QFileDialog>(owner_);
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        // Set before the filters: only the descriptions are shown.
        dialog_->setOption(QFileDialog::HideNameFilterDetails);
        dialog_->setNameFilters(filters_);
        dialog_->setAcceptMode(mode_);
        Prepare(*dialog_);
    }
    return *dialog_;
}

bool FileDialog::Execute() {
    QFileDialog& dialog = Dialog();
    // Each dialog starts where it was used last, not where Qt's dialogs were last browsing.
    dialog.setDirectory(folder_.isEmpty() ? QDir::currentPath() : folder_);
    if (!fileName_.empty()) {
        dialog.selectFile(QString::fromStdString(fileName_));
    }
    const int result = ShowModal(dialog);
    // The file name's completion list may still be open when the name is confirmed with Enter;
    // it would stay on screen, holding the keyboard, after its dialog has gone.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    if (result != QDialog::Accepted) {
        return false;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return false;
    }
    fileName_ = chosen.front().toStdString();
    folder_ = QFileInfo(chosen.front()).absolutePath();
    return true;
}

OpenPictureDialog::OpenPictureDialog(QWidget* owner, std::string_view filter)
    : FileDialog(owner, filter, QFileDialog::AcceptOpen) {}

void OpenPictureDialog::Prepare(QFileDialog& dialog) {
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* preview = new PicturePreview(&dialog);
    // The widget dialog lays itself out on a grid, its list in the second row; the preview
    // takes a column of its own beside it.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    }
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { preview->ShowFile(path); });
    // A name typed shows its picture as soon as it names a file.
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QObject::connect(name, &QLineEdit::textChanged, preview,
                         [preview, &dialog](const QString& text) {
                             const QString path = dialog.directory().absoluteFilePath(text);
                             preview->ShowFile(QFileInfo(path).isFile() ? path : QString());
                         });
    }
}

SaveDialog::SaveDialog(QWidget* owner, std::string_view filter)
    : FileDialog(owner, filter, QFileDialog::AcceptSave) {}

void SaveDialog::Prepare(QFileDialog& dialog) {
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
}

} // namespace quiltor
