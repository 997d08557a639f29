#include "app/ai/composer_bar/chat_attachment_helper.h"

namespace orvane {

QString ChatAttachmentHelper::sanitizeFileName(const QString &fileName)
{
    QString name;
    name.reserve(fileName.size());
    for (const QChar c : fileName) {
        const bool kept = c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') ||
                          c == QLatin1Char('-') || c == QLatin1Char(' ');
        name.append(kept ? c : QLatin1Char('_'));
    }
    name = name.trimmed();
    bool onlyDots = true;
    for (const QChar c : name)
        onlyDots = onlyDots && c == QLatin1Char('.');
    return onlyDots ? QStringLiteral("attachment") : name;
}

} // namespace orvane
