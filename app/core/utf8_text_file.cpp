/*
 * Reads a file whole and decodes it, giving no text when either step reports an error.
 */
#include "app/core/utf8_text_file.h"

#include <QFile>
#include <QStringDecoder>

namespace orvane {

std::optional<QString> readUtf8TextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() has no failure value of its own, so a broken read shows only here.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace orvane
