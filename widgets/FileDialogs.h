#pragma once

#include <QFileDialog>
#include <QStringList>
#include <memory>
#include <string>
#include <string_view>

namespace quiltor {

// A filter written as description and patterns separated by vertical bars, patterns separated by
// ";" ("Bitmaps (*.bmp)|*.bmp|All Files (*.*)|*.*"), as Qt's name filters. The descriptions are
// kept as they stand (the dialog hides Qt's own pattern list), and "*.*" means every file, as
// it does on Windows.
QStringList NameFilters(std::string_view filter);

// A file dialog component: its settings are kept between showings, and FileName is the name it
// starts with and the one the user chose last. The dialog itself is Qt's own widget dialog, made
// when first shown, so that it looks and behaves the same on every desktop.
class FileDialog {
public:
    virtual ~FileDialog();
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }

    // Shows the dialog modally; true when the user chose a file, whose path FileName then holds.
    // A FileName without a folder is looked for in the folder of the file chosen last in this
    // dialog, or, before any, in the current folder.
    bool Execute();

protected:
    FileDialog(QWidget* owner, std::string_view filter, QFileDialog::AcceptMode mode);
    // Settings of the kind of dialog, applied once when it is made.
    virtual void Prepare(QFileDialog& dialog) = 0;

private:
    QFileDialog& Dialog();

    QWidget* owner_;
    QStringList filters_;
    QFileDialog::AcceptMode mode_;
    std::string fileName_;
    QString folder_; // of the file chosen last; empty before any
    std::unique_ptr<QFileDialog> dialog_;
};

// Opens an existing picture, with a preview of the selected file beside the list.
class OpenPictureDialog final : public FileDialog {
public:
    OpenPictureDialog(QWidget* owner, std::string_view filter);

private:
    void Prepare(QFileDialog& dialog) override;
};

// Names a file to save to: no extension is added and replacing a file asks nothing.
class SaveDialog final : public FileDialog {
public:
    SaveDialog(QWidget* owner, std::string_view filter);

private:
    void Prepare(QFileDialog& dialog) override;
};

} // namespace quiltor
