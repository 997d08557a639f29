#pragma once

#include <QString>

namespace orvane {

// Conversions between Unicode scalar counts (the document's unit) and UTF-16
// positions (QString's and the platform's unit) over one text.
class ScalarText {
public:
    static qint64 length(const QString &text);
    // UTF-16 position after the first n scalars (0 for n <= 0, the text's
    // UTF-16 length when n exceeds its scalar count).
    static qint64 toUtf16(const QString &text, qint64 n);
    // Scalars that start before UTF-16 position p; a position inside a
    // surrogate pair counts that character.
    static qint64 toScalar(const QString &text, qint64 p);
    // Text of scalars [start, end).
    static QString mid(const QString &text, qint64 start, qint64 end);
    static QString left(const QString &text, qint64 n) { return text.left(toUtf16(text, n)); }
};

} // namespace orvane
