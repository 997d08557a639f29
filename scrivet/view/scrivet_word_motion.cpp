/*
 * Finds caret targets for word moves and ranges for word deletes by reading the controller's text,
 * without changing it. The moves classify characters one by one; the deletes match regular
 * expressions on UTF-16 strings and convert the results back to scalar offsets. The rightward
 * functions can look across line breaks, while the leftward ones stay on the caret's line unless
 * the caret is at its start.
 */
#include "scrivet/view/scrivet_word_motion.h"

#include "scrivet/core/scrivet_controller.h"
#include "scrivet/view/scrivet_pointer_select_helper.h"

#include <QRegularExpression>

#include <string>

namespace orvane {

namespace {

enum class WordMotionClass { Word, Punctuation, Space };

WordMotionClass wordMotionClassOf(char32_t c)
{
    if (c == U'\n' || ScrivetPointerSelectHelper::_isWhitespace(c))
        return WordMotionClass::Space;
    return ScrivetPointerSelectHelper::isWordChar(c) ? WordMotionClass::Word : WordMotionClass::Punctuation;
}

// Walks the document a character at a time, a line at a time underneath,
// with the line break as a character of its own.
class WordMotionReader {
public:
    WordMotionReader(const ScrivetController &c, qint64 offset) : m_c(c)
    {
        m_line = c.getLineAtOffset(offset);
        load();
        m_index = offset - m_lineStart;
    }
    bool atEnd() const { return m_line >= m_c.lineCount() - 1 && m_index >= qint64(m_text.size()); }
    // Past a line's text this gives a line break, at the end of the document too, so callers must
    // rule out the end first.
    char32_t current() const
    {
        return m_index < qint64(m_text.size()) ? m_text[size_t(m_index)] : U'\n';
    }
    qint64 offset() const { return m_lineStart + m_index; }
    // Loads the next line without a bounds check, so it must not be called once atEnd is true.
    void advance()
    {
        if (m_index < qint64(m_text.size())) {
            ++m_index;
            return;
        }
        ++m_line;
        load();
        m_index = 0;
    }

private:
    void load()
    {
        // One element per Unicode scalar, which lets m_index add directly to the line's start
        // offset.
        m_text = m_c.getLineText(m_line).toStdU32String();
        m_lineStart = m_c.getLineStartOffset(m_line);
    }
    const ScrivetController &m_c;
    qint64 m_line = 0;
    qint64 m_lineStart = 0;
    qint64 m_index = 0;
    std::u32string m_text;
};

} // namespace

std::optional<qint64> ScrivetWordMotion::moveWordRightTarget(const ScrivetController &c, qint64 caret)
{
    if (caret < 0 || caret >= c.length())
        return std::nullopt;
    WordMotionReader reader(c, caret);
    if (reader.current() == U'\n')
        return caret + 1;
    const WordMotionClass kind = wordMotionClassOf(reader.current());
    // The Space class includes line breaks, so in "foo  \n  bar" a move from 3 crosses the break
    // and lands on 8. A caret on the break itself has already returned above, moved by one.
    while (!reader.atEnd() && wordMotionClassOf(reader.current()) == kind)
        reader.advance();
    return reader.atEnd() ? c.length() : reader.offset();
}

std::optional<qint64> ScrivetWordMotion::moveWordLeftTarget(const ScrivetController &c, qint64 caret)
{
    if (caret <= 0)
        return std::nullopt;
    caret = std::min(caret, c.length());
    const qint64 line = c.getLineAtOffset(caret);
    const qint64 lineStart = c.getLineStartOffset(line);
    if (caret == lineStart)
        return caret - 1;
    const std::u32string text = c.getLineText(line).toStdU32String().substr(0, size_t(caret - lineStart));
    const qint64 n = qint64(text.size());
    // Runs are scanned forward from the line's start and the last one that qualifies wins: "foo
    // bar " with the caret at 8 gives 4. With no such run the target stays at the line's start.
    qint64 target = 0;
    qint64 i = 0;
    while (i < n) {
        const WordMotionClass kind = wordMotionClassOf(text[size_t(i)]);
        qint64 end = i + 1;
        while (end < n && wordMotionClassOf(text[size_t(end)]) == kind)
            ++end;
        // A token that reaches the caret is not a stop.
        if (kind != WordMotionClass::Space && end < n)
            target = i;
        i = end;
    }
    return lineStart + target;
}

std::optional<std::pair<qint64, qint64>> ScrivetWordMotion::deleteWordForwardRange(const ScrivetController &c,
                                                                                   qint64 caret)
{
    if (caret < 0 || caret >= c.length())
        return std::nullopt;
    // Enough lines to see past the whitespace the pattern may skip.
    qint64 line = c.getLineAtOffset(caret);
    const qint64 lineStart = c.getLineStartOffset(line);
    QString window = c.getLineText(line).mid(ScrivetController::scalarToUtf16Offset(c.getLineText(line), caret - lineStart));
    // A blank rest of the line is extended with the following lines, because \s* in the pattern
    // also takes line breaks: from 1 in "a  \nbar" the range is 1 to 7.
    while (window.trimmed().isEmpty() && line + 1 < c.lineCount()) {
        ++line;
        window += QLatin1Char('\n') + c.getLineText(line);
    }
    static const QRegularExpression pattern(QStringLiteral("^(\\s*\\w+|\\s*[^\\w\\s]+)"));
    const QRegularExpressionMatch match = pattern.match(window);
    // When only whitespace remains up to the document's end, nothing matches and a single
    // character goes.
    if (!match.hasMatch() || match.capturedLength(0) == 0)
        return std::pair<qint64, qint64>(caret, caret + 1);
    const qint64 scalars = ScrivetController::utf16ToScalarOffset(window, match.capturedLength(0));
    return std::pair<qint64, qint64>(caret, std::min(c.length(), caret + scalars));
}

std::optional<std::pair<qint64, qint64>> ScrivetWordMotion::deleteWordBackwardRange(const ScrivetController &c,
                                                                                    qint64 caret)
{
    if (caret < 1)
        return std::nullopt;
    caret = std::min(caret, c.length());
    const qint64 line = c.getLineAtOffset(caret);
    const qint64 lineStart = c.getLineStartOffset(line);
    if (caret == lineStart)
        return std::pair<qint64, qint64>(caret - 1, caret);
    const QString full = c.getLineText(line);
    const QString before = full.left(ScrivetController::scalarToUtf16Offset(full, caret - lineStart));
    // The \z ties the match to the caret, and whitespace just before the caret goes with the word:
    // "foo bar  " at 9 gives 4 to 9. If the line holds only whitespace before the caret, there is
    // no match and one character goes.
    static const QRegularExpression pattern(QStringLiteral("(\\w+|[^\\w\\s]+)\\s*\\z"));
    const QRegularExpressionMatch match = pattern.match(before);
    if (!match.hasMatch())
        return std::pair<qint64, qint64>(caret - 1, caret);
    const qint64 start = lineStart + ScrivetController::utf16ToScalarOffset(before, match.capturedStart(0));
    return std::pair<qint64, qint64>(start, caret);
}

} // namespace orvane
