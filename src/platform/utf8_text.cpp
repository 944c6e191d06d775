/*
 * Passes the bytes through QString and back: decoding replaces what is malformed, so the result
 * can differ in length from the input.
 */
#include "platform/utf8_text.h"

#include <QByteArray>
#include <QString>

namespace tesmora::platform {

std::string utf8_lossy(std::string_view bytes)
{
    const QByteArray encoded = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8();
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

} // namespace tesmora::platform
