/*
 * The completion part of the controller: finds the word prefix before an offset, and puts a chosen
 * suggestion into the text. Accepting takes the entry from the suggestion notifier, closes the
 * list, reduces the entry to plain text and inserts it at the cursor. Entries may be maps, plain
 * strings or QObjects, and _extractSuggestionText() hides that difference from the caller.
 */
#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/identifier_chars.h"
#include "scrivet/core/scalar_text.h"
#include "scrivet/lsp/lsp_values.h"

#include <QObject>

namespace orvane {

namespace {

// A property of an entry object; an object without it has none.
QVariant completionObjectProperty(const QObject *object, const char *name)
{
    return object ? object->property(name) : QVariant();
}

bool completionIsNonEmptyString(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && !value.toString().isEmpty();
}

} // namespace

QString ScrivetController::getCurrentWordPrefixAt(qint64 offset) const
{
    const qint64 o = std::clamp<qint64>(offset, 0, length());
    if (o == 0)
        return QString();
    // Buffer-aware reads: characters still in the in-line buffer count.
    const qint64 line = getLineAtOffset(o);
    const QString lineText = getLineText(line);
    // Offsets and columns count scalars while QString indexes UTF-16 units, so the column is
    // converted before the prefix is read; after a character that takes two units the two numbers
    // differ.
    const qint64 column = std::clamp<qint64>(o - getLineStartOffset(line), 0, ScalarText::length(lineText));
    if (column <= 0)
        return QString();
    return IdentifierChars::prefixBefore(lineText, ScalarText::toUtf16(lineText, column));
}

QCoro::Task<void> ScrivetController::acceptSuggestion(qint64 selectedIndex)
{
    // The flag turns away a second accept that arrives while the insertion of the first is still
    // running.
    if (_acceptingSuggestion || !suggestionsNotifier.has_value() || suggestionsNotifier->isEmpty())
        co_return;
    // A copy, because the notifier is reset before the entry's text is read.
    const QVariantList list = *suggestionsNotifier;
    // An index out of range picks the nearest entry: with three suggestions, -1 gives the first
    // and 9 the last. The list is known not to be empty here, so the upper bound is at least 0.
    const QVariant entry = list.at(std::clamp<qint64>(selectedIndex, 0, list.size() - 1));
    _acceptingSuggestion = true;
    // Clears the flag on each way out, an exception included; a flag left set would block every
    // later accept.
    struct AcceptingScope {
        bool &flag;
        ~AcceptingScope() { flag = false; }
    } scope{_acceptingSuggestion};
    suggestionsNotifier.reset();
    selectedSuggestionNotifier = 0;
    const QString text = _extractSuggestionText(entry);
    if (!text.isEmpty())
        insertAtCurrentCursor(text, true);
}

QString ScrivetController::_extractSuggestionText(const QVariant &entry)
{
    if (const auto map = LspValues::map(entry)) {
        // The first key with a non-null value decides, and later keys are then not looked at.
        for (const QString &key : {QStringLiteral("insertText"), QStringLiteral("value"), QStringLiteral("label")}) {
            const QVariant value = map->value(key);
            if (!LspValues::isNull(value))
                return LspValues::stringOr(value);
        }
        return QString();
    }
    if (entry.typeId() == QMetaType::QString)
        return entry.toString();
    if (entry.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        const QObject *object = entry.value<QObject *>();
        // Unlike the map case, an empty string or a value of another type is passed over here, so
        // the search goes on to the next property and at last to the label.
        for (const char *name : {"insertText", "value"}) {
            const QVariant value = completionObjectProperty(object, name);
            if (completionIsNonEmptyString(value))
                return value.toString();
        }
        const QVariant label = completionObjectProperty(object, "label");
        return label.typeId() == QMetaType::QString ? label.toString() : QString();
    }
    return QString();
}

void ScrivetController::requestCompletionsAtCursor()
{
    if (_completionTimer.isActive())
        _completionTimer.cancel();
}

// The whole text must be one of these characters: ">" typed as the end of "->" counts, while "->"
// arriving as one text does not.
bool ScrivetController::_isCompletionTriggerChar(const QString &text)
{
    return text == QLatin1String(".") || text == QLatin1String(":") || text == QLatin1String(">") ||
           text == QLatin1String("/") || text == QLatin1String("@");
}

bool ScrivetController::_isAlpha(const QString &text) { return !text.isEmpty() && IdentifierChars::isLetter(text.front()); }

} // namespace orvane
