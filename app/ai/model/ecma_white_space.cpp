/*
 * Tests and trims text against a fixed list of code points. The trimming methods rely on contains,
 * while patternClassExtra spells out the same non-ASCII characters for patterns, so the two lists
 * must change together.
 */
#include "app/ai/model/ecma_white_space.h"

namespace orvane {

bool EcmaWhiteSpace::contains(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D);
    // Ordinary letters leave here without reaching the switch, and so does U+0085.
    if (u < 0xA0)
        return false;
    switch (u) {
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

bool EcmaWhiteSpace::containsAny(QStringView text)
{
    for (const QChar c : text) {
        if (contains(c))
            return true;
    }
    return false;
}

QString EcmaWhiteSpace::trimmedStart(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && contains(text.at(start)))
        ++start;
    return start == 0 ? text : text.mid(start);
}

QString EcmaWhiteSpace::trimmedEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && contains(text.at(end - 1)))
        --end;
    return end == text.size() ? text : text.left(end);
}

// The end goes first, so a text of white space alone is already empty when trimmedStart sees it.
QString EcmaWhiteSpace::trimmed(const QString &text) { return trimmedStart(trimmedEnd(text)); }

// Bare ranges without brackets; the caller puts them inside a character class.
QString EcmaWhiteSpace::patternClassExtra()
{
    return QStringLiteral(
        "\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
}

} // namespace orvane
