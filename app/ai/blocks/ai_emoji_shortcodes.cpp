#include "app/ai/blocks/ai_emoji_shortcodes.h"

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
    // One pass over the text: a regular expression searched again from each
    // colon would check the whole rest of the text every time.
    const auto isNameChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'+' || u == u'-';
    };
    QString out;
    qsizetype copied = 0;
    qsizetype open = text.indexOf(QLatin1Char(':'));
    while (open >= 0) {
        qsizetype close = open + 1;
        while (close < text.size() && isNameChar(text.at(close)))
            ++close;
        if (close == text.size())
            break;
        if (text.at(close) != QLatin1Char(':') || close == open + 1) {
            // No name closes here; the character that stopped it may be the
            // next colon.
            open = text.indexOf(QLatin1Char(':'), close);
            continue;
        }
        const QString emoji = emojiFor(text.sliced(open + 1, close - open - 1));
        if (emoji.isEmpty()) {
            // Its closing colon may open the next shortcode (":nosuch:rocket:").
            open = close;
            continue;
        }
        out += QStringView(text).sliced(copied, open - copied);
        out += emoji;
        copied = close + 1;
        open = text.indexOf(QLatin1Char(':'), copied);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

} // namespace orvane
