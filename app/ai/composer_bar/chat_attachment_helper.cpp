/*
 * Turns an attachment's name into a plain file name and reads a local file whole into memory, with
 * no state kept between calls.
 */
#include "app/ai/composer_bar/chat_attachment_helper.h"

#include "app/core/log.h"

#include <QFile>

namespace orvane {

QString ChatAttachmentHelper::sanitizeFileName(const QString &fileName)
{
    QString name;
    name.reserve(fileName.size());
    for (const QChar c : fileName) {
        // Letters and digits of every script are kept, so "é/1:2.png" becomes "é_1_2.png".
        const bool kept = c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') ||
                          c == QLatin1Char('-') || c == QLatin1Char(' ');
        name.append(kept ? c : QLatin1Char('_'));
    }
    name = name.trimmed();
    // Starting from true lets an empty name end as "attachment" too, since the loop then never
    // runs.
    bool onlyDots = true;
    for (const QChar c : name)
        onlyDots = onlyDots && c == QLatin1Char('.');
    return onlyDots ? QStringLiteral("attachment") : name;
}

std::optional<QByteArray> ChatAttachmentHelper::readLocalBytes(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("ChatAttachmentHelper.readLocalBytes: ") + file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got and has no failure value of its own, so only the error state
    // tells a broken read from a short or empty file.
    if (file.error() != QFileDevice::NoError) {
        log(QStringLiteral("ChatAttachmentHelper.readLocalBytes: ") + file.errorString());
        return std::nullopt;
    }
    return bytes;
}

} // namespace orvane
