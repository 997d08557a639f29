/*
 * Turns a measured glyph and a pointer x into a column on one line. It works only on the numbers
 * and text handed in and keeps no state; an empty line gives column 0 throughout.
 */
#include "scrivet/view/scrivet_caret_hit_helper.h"

#include <algorithm>

namespace orvane {

int ScrivetCaretHitHelper::lastUtf16Start(const QString &text)
{
    const int n = int(text.size());
    if (n <= 1)
        return 0;
    // A surrogate pair is one character in two units: for "a" plus an emoji, size 3, the start is
    // 1, not 2.
    if (text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate())
        return n - 2;
    return n - 1;
}

int ScrivetCaretHitHelper::utf16IndexUnderX(int column, const QString &lineText, double x, double glyphLeft,
                                             double glyphRight)
{
    if (lineText.isEmpty() || column < 1)
        return 0;
    const int c = std::clamp(column, 0, int(lineText.size()));
    if (glyphLeft <= x && x < glyphRight)
        return lastUtf16Start(lineText.left(c));
    return c;
}

int ScrivetCaretHitHelper::snapUtf16Column(int lineLength, int column, double glyphLeft, double glyphRight, double x)
{
    if (lineLength < 1)
        return 0;
    if (x >= (glyphLeft + glyphRight) / 2)
        return lineLength;
    return std::clamp(column, 0, lineLength);
}

} // namespace orvane
