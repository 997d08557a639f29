/*
 * Turns field paths from text into lists of segments and back. parse() reads the dotted,
 * backtick-quoted text one character at a time; canonical() writes it again, with segmentText()
 * choosing the quotes for each segment, so paths with equal segments get the same text.
 * Comparisons here work on the segments, which keeps a dot inside a segment apart from one that
 * separates two.
 */
#include "app/platform/backend/field_path.h"

#include "app/platform/backend/store_error.h"

namespace orvane {
namespace {

// Decides whether a segment can be written bare: an ASCII letter or "_" first, digits only after
// that. "u1" is simple, while "1u" and the empty segment need backticks.
bool isSimpleFieldSegment(const QString &segment)
{
    if (segment.isEmpty())
        return false;
    for (int i = 0; i < segment.size(); ++i) {
        const QChar c = segment.at(i);
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

[[noreturn]] void throwBadFieldPath(const QString &text, const QString &why)
{
    throw StoreError(StoreCode::InvalidArgument, QStringLiteral("Invalid field path '%1': %2").arg(text, why));
}

} // namespace

FieldPath FieldPath::parse(const QString &text)
{
    if (text.isEmpty())
        throwBadFieldPath(text, QStringLiteral("a field path must not be empty"));
    QStringList segments;
    QString current;
    bool quoted = false;
    // Stays set after the closing backtick until the next dot. It lets `` pass as a quoted empty
    // segment and gets `a`b refused for the text after the quote.
    bool segmentWasQuoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A backslash takes the next character as it is, undoing the escapes of segmentText().
            // As the last character it is kept as text, and the path then fails as unterminated.
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                current += text.at(++i);
            } else if (c == QLatin1Char('`')) {
                quoted = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char('`') && current.isEmpty() && !segmentWasQuoted) {
            quoted = true;
            segmentWasQuoted = true;
        } else if (c == QLatin1Char('.')) {
            if (current.isEmpty() && !segmentWasQuoted)
                throwBadFieldPath(text, QStringLiteral("empty segment"));
            segments << current;
            current.clear();
            segmentWasQuoted = false;
        } else if (segmentWasQuoted) {
            throwBadFieldPath(text, QStringLiteral("text after a closing backtick"));
        } else {
            current += c;
        }
    }
    if (quoted)
        throwBadFieldPath(text, QStringLiteral("unterminated backtick"));
    // No dot follows the last segment to trigger the check in the loop, so "a." is caught here.
    if (current.isEmpty() && !segmentWasQuoted)
        throwBadFieldPath(text, QStringLiteral("empty segment"));
    segments << current;
    return FieldPath(segments);
}

FieldPath FieldPath::documentId() { return FieldPath(QStringList{documentIdText()}); }

bool FieldPath::isDocumentId() const
{
    return m_segments.size() == 1 && m_segments.front() == documentIdText();
}

QString FieldPath::segmentText(const QString &segment)
{
    if (isSimpleFieldSegment(segment))
        return segment;
    QString out = QStringLiteral("`");
    for (const QChar c : segment) {
        if (c == QLatin1Char('`') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('`');
    return out;
}

QString FieldPath::canonical() const
{
    QString out;
    for (int i = 0; i < m_segments.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('.');
        out += segmentText(m_segments.at(i));
    }
    return out;
}

bool FieldPath::isPrefixOf(const FieldPath &other) const
{
    // An equal path counts as a prefix, and so does an empty one. Whole segments are compared: "a"
    // is a prefix of "a.b" but not of "ab".
    if (m_segments.size() > other.m_segments.size())
        return false;
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments.at(i) != other.m_segments.at(i))
            return false;
    }
    return true;
}

FieldPath FieldPath::child(const QString &segment) const
{
    QStringList segments = m_segments;
    segments << segment;
    return FieldPath(segments);
}

} // namespace orvane
