#pragma once

#include "document/LineStats.h"
#include "document/TableEditor.h"
#include "platform/AtomicFile.h"

#include <QFont>
#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

class QAction;
class QStackedWidget;

namespace quiltor::document {

class AboutView;
class FindBar;

// The text pane of the main window. It has two modes: about mode shows formatted rich text,
// read-only (AboutView); table mode holds plain, editable text, the generated HTML
// (TableEditor). The rest of the program sees one pane with the operations below. Below the view
// a find bar opens with Ctrl+F; F3 and Shift+F3 find the next and the previous match.
class TextPane : public QWidget {
public:
    explicit TextPane(QWidget* parent = nullptr);
    ~TextPane() override;

    // The content seen as lines.
    class LinesView {
    public:
        // Appends s as a new last line: after a final line break (or into an empty pane) as
        // s + line break, after a last line without one as line break + s, so that the two never
        // merge. Refused with "RichEdit line insertion error" past the pane's capacity.
        void Add(std::string_view s);
        std::uint64_t Count();
        std::uint64_t TextLength(); // the length of the lines' text, CR LF per line
        // Replaces the content: rich text when PlainText is false (read again as plain text
        // when it is not RTF), plain text otherwise. Raises "Cannot open file %s" or "Failed to
        // Load Stream" and keeps the content then.
        void LoadFromFile(const std::string& name);
        // Writes the content: 8-bit text with CR LF line breaks when PlainText is true (or UTF-8
        // as held, after SetSavedAsUtf8), RTF otherwise. Raises "Cannot create file %s" or "Failed
        // to Save Stream"; a failed save leaves an earlier file of that name as it was. A
        // document the user keeps is synced to the disk before it replaces one.
        void SaveToFile(const std::string& name, Durability durability = Durability::Synced);

    private:
        friend class TextPane;
        explicit LinesView(TextPane& pane) : pane_(pane) {}
        TextPane& pane_;
    };

    // The default character format of the plain-text mode.
    class AttributesView {
    public:
        QString Name() const { return pane_.defaultFont_.family(); }
        int Size() const { return pane_.defaultFont_.pointSize(); }
        void SetName(const QString& name);
        void SetSize(int points);

    private:
        friend class TextPane;
        explicit AttributesView(TextPane& pane) : pane_(pane) {}
        TextPane& pane_;
    };

    LinesView Lines() { return LinesView(*this); }
    AttributesView DefAttributes() { return AttributesView(*this); }

    bool PlainText() const { return plainText_; }
    void SetPlainText(bool plain);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // The kind of page the pane holds, which decides how its text is saved: the page for today
    // as UTF-8 with LF line breaks, anything else as the window's page is. A cleared pane, or one
    // found empty, holds none.
    enum class Page { None, Window, Today };
    Page HeldPage();
    // Before a page is written below what the pane holds: refused with a message naming both
    // where the pane holds a page of the other kind, whose saved text could not be right for both.
    void StartPage(Page page);

    std::string Text(); // the whole content, UTF-8, line breaks as they are held
    bool IsEmpty() const;
    void SetText(std::string_view text);
    void Clear();

    // The two modes, entered step by step as the commands do.
    void EnterTableMode();
    void EnterAboutMode(const std::string& aboutFile = "quiltor.rtf");

    // For tests: smaller limits than the table editor's own.
    void SetLimits(const TableEditor::Limits& limits);

    // Hands lines added so far to the editor; done before anything reads or shows the content.
    void Flush();

    TableEditor* Editor() const { return editor_; }
    AboutView* RichView() const { return about_; }
    QWidget* CurrentView() const;
    FindBar* Finder() const { return findBar_; }
    QAction* FindAction() const { return findAction_; }

private:
    void ApplyFont();
    void ShowView(QWidget& view);
    void CreateFindBar();
    bool FindInView(const QString& text, bool forward);

    QStackedWidget* views_;
    TableEditor* editor_;
    AboutView* about_;
    FindBar* findBar_ = nullptr;
    QAction* findAction_ = nullptr;
    bool plainText_ = false;
    bool readOnly_ = true;
    Page heldPage_ = Page::None;
    QFont defaultFont_;
};

} // namespace quiltor::document
