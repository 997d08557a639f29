#pragma once

#include <QString>

namespace orvane {

// The editor's identifier characters: ASCII letters, digits and "_", plus the
// Hebrew and Arabic blocks, so words in those scripts complete and delete as
// words. One rule for typing state, word prefixes and completion.
class IdentifierChars {
public:
    static bool isLetter(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0x0590 && u <= 0x06FF) ||
               (u >= 0x08A0 && u <= 0x08FF);
    }
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    static bool isIdentifierChar(QChar c) { return isLetter(c) || isDigit(c) || c == QLatin1Char('_'); }
    static bool isIdentifierStart(QChar c) { return isIdentifierChar(c) && !isDigit(c); }

    // The identifier run that ends at UTF-16 position `end` of `text`; empty
    // when there is none or it begins with a digit.
    static QString prefixBefore(const QString &text, qsizetype end)
    {
        qsizetype s = end;
        while (s > 0 && isIdentifierChar(text[s - 1]))
            --s;
        if (s == end || !isIdentifierStart(text[s]))
            return QString();
        return text.mid(s, end - s);
    }
};

} // namespace orvane
