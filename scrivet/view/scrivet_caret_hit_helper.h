#pragma once

#include <QString>

namespace orvane {

// Snapping rules of hit testing on a line's UTF-16 text. Every result is a
// character boundary: never between the halves of a surrogate pair.
class ScrivetCaretHitHelper {
public:
    // Start of the text's last character.
    static int lastUtf16Start(const QString &text);
    // The column before the glyph under x when x lies on [glyphLeft, glyphRight).
    static int utf16IndexUnderX(int column, const QString &lineText, double x, double glyphLeft, double glyphRight);
    // The line end once x reaches the middle of the last glyph.
    static int snapUtf16Column(int lineLength, int column, double glyphLeft, double glyphRight, double x);
};

} // namespace orvane
