/*
 * Decodes an icon from memory with Qt's ico reader, and offers its size through a C function that
 * turns every exception into 0.
 */
#include "platform/IconReader.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace quiltor {

QImage ReadIcon(std::string_view bytes) {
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

extern "C" int quiltor_icon_size(const char* bytes, std::size_t size, int* width, int* height) {
    // No exception may cross the C boundary; when the icon cannot be read, width and height stay
    // unwritten.
    try {
        const QImage icon = quiltor::ReadIcon(std::string_view(bytes, size));
        *width = icon.width();
        *height = icon.height();
        return 1;
    } catch (...) {
        return 0;
    }
}
