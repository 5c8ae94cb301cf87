/*
 * Offers one run of UTF-8 bytes under two plain text formats, turning it into a QString only when
 * that type is asked for.
 */
#include "document/ClipboardText.h"

namespace quiltor::document {

namespace {

const QString kUtf8Text = QStringLiteral("text/plain;charset=utf-8");
const QString kText = QStringLiteral("text/plain");

} // namespace

QStringList ClipboardText::formats() const {
    return {kUtf8Text, kText};
}

bool ClipboardText::hasFormat(const QString& mimeType) const {
    return mimeType == kUtf8Text || mimeType == kText;
}

const QByteArray& ClipboardText::Bytes() const {
    // The optional itself records the fetch, so even an empty result is not fetched again.
    if (!utf8_) {
        utf8_ = fetch_();
    }
    return *utf8_;
}

QVariant ClipboardText::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!hasFormat(mimeType)) {
        return {};
    }
    if (type.id() == QMetaType::QString) {
        return QString::fromUtf8(Bytes());
    }
    return Bytes();
}

} // namespace quiltor::document
