#include "app/ai/blocks/ai_emoji_shortcodes.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace orvane {

QString AiEmojiShortcodes::emojiFor(const QString &name)
{
    if (name.isEmpty())
        return QString();
    const QByteArray key = name.toLatin1();
    const Entry *end = kTable + kTableSize;
    const Entry *found = std::lower_bound(kTable, end, key.constData(), [](const Entry &entry, const char *wanted) {
        return std::strcmp(entry.name, wanted) < 0;
    });
    if (found == end || std::strcmp(found->name, key.constData()) != 0)
        return QString();
    return QString::fromUtf8(found->emoji);
}

QString AiEmojiShortcodes::replaceShortcodes(const QString &text)
{
    static const QRegularExpression shortcode(QStringLiteral(":([a-z0-9_+-]+):"));
    if (!text.contains(QLatin1Char(':')))
        return text;
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const QRegularExpressionMatch match = shortcode.match(text, from);
        if (!match.hasMatch())
            break;
        const QString emoji = emojiFor(match.captured(1));
        if (emoji.isEmpty()) {
            // Its closing colon may open the next shortcode (":nosuch:rocket:").
            from = match.capturedEnd() - 1;
            continue;
        }
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += emoji;
        copied = from = match.capturedEnd();
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace orvane
