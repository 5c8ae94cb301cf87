/*
 * Decodes an icon held in memory with Qt's "ico" reader.
 */
#include "picture/icons/IconReader.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <string>

namespace quiltor {

QImage ReadIcon(std::string_view bytes) {
    // fromRawData does not copy, so the caller's bytes must stay in place until read returns.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "ico");
    QImage image = reader.read();
    if (image.isNull()) {
        throw Error(std::string(messages::kIconNotValid));
    }
    return image;
}

} // namespace quiltor
