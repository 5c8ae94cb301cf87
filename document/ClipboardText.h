#pragma once

#include <QByteArray>
#include <QMimeData>
#include <functional>
#include <optional>

namespace quiltor::document {

// Text for the clipboard or a drag, held as the UTF-8 bytes the editor keeps: a copy of a page of
// hundreds of megabytes costs one copy of its bytes, and the UTF-16 text Qt's own clipboard
// text would hold is made only if a reader asks for it. The bytes may also be fetched when a
// reader first asks, as the X11 selection expects.
class ClipboardText final : public QMimeData {
public:
    using Fetch = std::function<QByteArray()>;

    explicit ClipboardText(QByteArray utf8) : utf8_(std::move(utf8)) {}
    explicit ClipboardText(Fetch fetch) : fetch_(std::move(fetch)) {}

    // Fetches the bytes now, if they were to be fetched when asked, and holds them.
    void Keep() const { Bytes(); }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    const QByteArray& Bytes() const;

    Fetch fetch_;
    mutable std::optional<QByteArray> utf8_;
};

} // namespace quiltor::document
