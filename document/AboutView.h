#pragma once

#include <QTextEdit>
#include <cstddef>
#include <string>
#include <string_view>

namespace quiltor {
class AtomicFile;
}

namespace quiltor::document {

// The text pane's about mode: formatted text, read from RTF (or plain text) and saved as RTF.
class AboutView final : public QTextEdit {
public:
    explicit AboutView(QWidget* parent = nullptr);

    // Shows bytes as rich text when they are RTF, as plain text otherwise.
    void ShowDocument(const std::string& bytes);
    // The text with every paragraph and line break a line feed.
    std::string PlainTextOfDocument() const;
    // Appends s as a paragraph of its own.
    void AddLine(std::string_view s);
    // Writes the formatted text as RTF.
    void WriteTo(AtomicFile& file) const;

private:
    void WrapFor(std::size_t longestWord);
};

// Plain text as UTF-8 when it is valid UTF-8, as windows-1252 otherwise.
std::string DecodePlainText(const std::string& bytes);

} // namespace quiltor::document
