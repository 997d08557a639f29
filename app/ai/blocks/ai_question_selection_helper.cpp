/*
 * Tests each option against the answer from strict to loose: exact label or id, then the first
 * line in any case, then the id inside that line. A later test runs only when the earlier ones
 * missed.
 */
#include "app/ai/blocks/ai_question_selection_helper.h"

namespace orvane {
namespace {

bool selectionIsWordChar(const QString &text, qsizetype index)
{
    if (index < 0 || index >= text.size())
        return false;
    const QChar c = text.at(index);
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool selectionBoundaryAt(const QString &text, qsizetype index)
{
    // Positions outside the text count as no word character, so a word at either end of the text
    // has its boundary too.
    return selectionIsWordChar(text, index - 1) != selectionIsWordChar(text, index);
}

// `needle` as a whole word of `text`: a word boundary on both sides.
bool selectionContainsWord(const QString &text, const QString &needle)
{
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        if (selectionBoundaryAt(text, at) && selectionBoundaryAt(text, at + needle.size()))
            return true;
    }
    return false;
}

} // namespace

QStringList AiQuestionSelectionHelper::optionIdsForAnswer(const QString &answer, const AiQuestionPrompt &question)
{
    const QString whole = answer.trimmed();
    if (whole.isEmpty())
        return {};
    const QString firstLine = whole.section(QLatin1Char('\n'), 0, 0).trimmed();
    QStringList parts;
    for (const QString &part : firstLine.split(QStringLiteral(", "))) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    const QString lowerLine = firstLine.toLower();

    QStringList named;
    for (const AiQuestionOption &option : question.options) {
        // The whole-answer tests catch a label that itself holds ", ": "Yes, both" is split into
        // "Yes" and "both" but still equals the label.
        bool hit = parts.contains(option.label) || parts.contains(option.id) || whole == option.label
                   || whole == option.id;
        if (!hit)
            hit = lowerLine == option.label.toLower() || lowerLine == option.id.toLower();
        const QString id = option.id.toLower();
        // An id such as "a" would match the plain word in "pick a plan", hence the minimum of
        // three characters; "red" matches in "use red" but not in "hundred".
        if (!hit && id.size() >= 3)
            hit = lowerLine.contains(QLatin1Char('(') + id + QLatin1Char(')')) || selectionContainsWord(lowerLine, id);
        if (hit && !named.contains(option.id))
            named.append(option.id);
    }
    return named;
}

} // namespace orvane
