/*
 * Answers questions about pointer input, such as whether a press may select, whether two presses
 * form a word double click and which run of characters a position selects. The double-click test
 * falls back on the word-range lookup when the pointer has moved too far for distance alone to
 * decide. Nothing is kept between calls, so the caller supplies the previous click's time, offset
 * and position.
 */
#include "scrivet/view/scrivet_pointer_select_helper.h"

#include <QList>

#include <cmath>

namespace orvane {

// The secondary bit wins over the primary one: 3 gives false, 1 gives true. A value of 0 counts as
// primary.
bool ScrivetPointerSelectHelper::isPrimarySelectionClick(int buttons)
{
    if (buttons & 2)
        return false;
    if (buttons == 0)
        return true;
    return (buttons & 1) != 0;
}

bool ScrivetPointerSelectHelper::shouldStartWordDoubleClick(const WordTest &isWordChar, qint64 nowUs, qint64 offset,
                                                            QPointF position, std::optional<qint64> previousTimeUs,
                                                            bool hasPreviousTime, std::optional<qint64> previousOffset,
                                                            std::optional<QPointF> previousPosition,
                                                            bool previousCollapsed, const std::u32string &text)
{
    if (!hasPreviousTime || !previousCollapsed)
        return false;
    return isWordDoubleClick(isWordChar, nowUs, offset, position, previousTimeUs, previousOffset, previousPosition,
                             text);
}

bool ScrivetPointerSelectHelper::isWordDoubleClick(const WordTest &isWordChar, qint64 nowUs, qint64 offset,
                                                   QPointF position, std::optional<qint64> previousTimeUs,
                                                   std::optional<qint64> previousOffset,
                                                   std::optional<QPointF> previousPosition, const std::u32string &text)
{
    if (!previousTimeUs || !previousOffset || !previousPosition)
        return false;
    const qint64 elapsed = nowUs - *previousTimeUs;
    // Both limits are inclusive, and a clock that ran backwards fails the lower one.
    if (elapsed < kDoubleClickMinUs || elapsed > kDoubleClickMaxUs)
        return false;
    if (std::abs(position.y() - previousPosition->y()) > kDoubleClickMaxDy)
        return false;
    if (std::hypot(position.x() - previousPosition->x(), position.y() - previousPosition->y()) <= kDoubleClickSlop)
        return true;
    // Past the slop, both clicks must hit the same run. A previous click without a range gives
    // false even if this one has none either.
    const std::optional<Range> before = wordSelectionRange(isWordChar, *previousOffset, text);
    return before && before == wordSelectionRange(isWordChar, offset, text);
}

bool ScrivetPointerSelectHelper::_isWhitespace(char32_t c)
{
    if (c == 0xFEFF)
        return true;
    // QChar holds 16 bits, so the cast would cut a larger value down to an unrelated character.
    if (c > 0xFFFF)
        return false;
    return QChar(char16_t(c)).isSpace();
}

bool ScrivetPointerSelectHelper::isWordChar(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_')
        return true;
    const auto in = [c](char32_t lo, char32_t hi) { return c >= lo && c <= hi; };
    return in(0x0600, 0x06FF) || in(0x08A0, 0x08FF) || in(0x0590, 0x05FF) || in(0x3040, 0x309F) ||
           in(0x30A0, 0x30FF) || in(0x3400, 0x4DBF) || in(0x4E00, 0x9FFF) || in(0xAC00, 0xD7AF) ||
           in(0xF900, 0xFAFF);
}

std::optional<ScrivetPointerSelectHelper::Range>
ScrivetPointerSelectHelper::wordSelectionRange(const WordTest &isWordChar, qint64 n, const std::u32string &text)
{
    const qint64 length = qint64(text.size());
    if (text.empty() || n < 0 || n > length)
        return std::nullopt;
    // At the end of the text or on whitespace the character before is tried: in "ab cd", 2 selects
    // [0, 2).
    if (n == length || _isWhitespace(text[size_t(n)])) {
        if (n == 0)
            return std::nullopt;
        --n;
    }
    if (_isWhitespace(text[size_t(n)]))
        return std::nullopt;
    // The run keeps the class of this character, so punctuation groups too: in "a+=b", 1 gives [1,
    // 3). The parameter, not the static method of the same name, does the test.
    const bool word = isWordChar(text[size_t(n)]);
    const auto same = [&](qint64 i) { return !_isWhitespace(text[size_t(i)]) && isWordChar(text[size_t(i)]) == word; };
    qint64 start = n;
    while (start > 0 && same(start - 1))
        --start;
    qint64 end = n + 1;
    while (end < length && same(end))
        ++end;
    return Range(start, end);
}

// A chip in the column itself counts: chips at 2 and 5 with width 10 shift column 5 by 20.
double ScrivetPointerSelectHelper::colorBoxOffsetForColumn(const QList<int> &chipColumns, int column, double chipWidth)
{
    int count = 0;
    for (const int chip : chipColumns)
        if (chip <= column)
            ++count;
    return chipWidth * count;
}

} // namespace orvane
