/*
 * Picks the code actions that concern one line and puts them in display order. For each action,
 * codeActionRanges gathers ranges from its diagnostics, edits and command, and lspRangeCoversLine
 * tests them; codeActionsForDisplay then sorts the matches, or the whole list when there are none.
 * The gathering helpers append raw variants to one shared output list and check only that a range
 * has a start map, so line numbers are first read during the coverage test. Values of an
 * unexpected shape are skipped, not reported.
 */
#include "scrivet/lsp/lsp_code_actions.h"

#include "scrivet/lsp/lsp_paths.h"
#include "scrivet/lsp/lsp_values.h"

#include <algorithm>

namespace orvane {

namespace {

// Bounds the recursion through nested arguments: depths 0 to 6 are read. For an argument list at
// depth 0, its items sit at 1, their own argument lists at 2, and so on, until items at depth 7
// are ignored.
constexpr int kCodeActionRangeDepthLimit = 7;

// A range counts only as a map whose "start" is a map.
void codeActionTakeRange(const QVariant &range, QVariantList &out)
{
    const auto map = LspValues::map(range);
    if (map && LspValues::map(map->value(QStringLiteral("start"))))
        out.append(range);
}

void codeActionRangesFromEdits(const QVariant &edits, QVariantList &out)
{
    const auto list = LspValues::list(edits);
    if (!list)
        return;
    for (const QVariant &edit : *list) {
        if (const auto map = LspValues::map(edit))
            codeActionTakeRange(map->value(QStringLiteral("range")), out);
    }
}

// Walks lists and maps alike, taking each map's own range, then its edits, then its arguments. A
// missing key yields an invalid variant, which the null check ends, and plain strings or numbers
// contribute nothing.
void codeActionRangesFromCommandLike(const QVariant &value, int depth, QVariantList &out)
{
    if (LspValues::isNull(value) || depth >= kCodeActionRangeDepthLimit)
        return;
    if (const auto list = LspValues::list(value)) {
        for (const QVariant &item : *list)
            codeActionRangesFromCommandLike(item, depth + 1, out);
        return;
    }
    const auto map = LspValues::map(value);
    if (!map)
        return;
    codeActionTakeRange(map->value(QStringLiteral("range")), out);
    if (const auto edits = LspValues::list(map->value(QStringLiteral("edits")))) {
        for (const QVariant &edit : *edits)
            codeActionRangesFromCommandLike(edit, depth + 1, out);
    }
    codeActionRangesFromCommandLike(map->value(QStringLiteral("arguments")), depth + 1, out);
}

// Anything that is no map, or has no string title, gives an empty title, which sorts ahead of
// other titles of the same rank.
QString codeActionTitle(const QVariant &action)
{
    return LspValues::stringOr(LspValues::map(action).value_or(QVariantMap()).value(QStringLiteral("title")));
}

bool codeActionIsPreferred(const QVariant &action)
{
    const QVariant preferred = LspValues::map(action).value_or(QVariantMap()).value(QStringLiteral("isPreferred"));
    // The type is tested first because toBool would also accept the string "true" or the number 1.
    return preferred.typeId() == QMetaType::Bool && preferred.toBool();
}

} // namespace

// The same range may appear more than once in the result, which makes no difference to a caller
// that only asks whether one of them covers a line.
QVariantList codeActionRanges(const QVariant &action, const std::optional<QString> &fileUri)
{
    QVariantList out;
    const QVariantMap map = LspValues::map(action).value_or(QVariantMap());
    if (const auto diagnostics = LspValues::list(map.value(QStringLiteral("diagnostics")))) {
        for (const QVariant &diagnostic : *diagnostics) {
            if (const auto d = LspValues::map(diagnostic))
                codeActionTakeRange(d->value(QStringLiteral("range")), out);
        }
    }
    codeActionTakeRange(map.value(QStringLiteral("range")), out);
    if (const auto edit = LspValues::map(map.value(QStringLiteral("edit")))) {
        if (const auto documentChanges = LspValues::list(edit->value(QStringLiteral("documentChanges")))) {
            for (const QVariant &item : *documentChanges) {
                const auto change = LspValues::map(item);
                if (!change)
                    continue;
                const auto document = LspValues::map(change->value(QStringLiteral("textDocument")));
                const auto uri = document ? LspValues::string(document->value(QStringLiteral("uri")))
                                          : std::optional<QString>();
                // Only a known URI that differs from a known file is left out. A change without a
                // URI is kept, and without fileUri the edits of every file count.
                if (uri && fileUri && !lspFileUrisEqual(*uri, *fileUri))
                    continue;
                codeActionRangesFromEdits(change->value(QStringLiteral("edits")), out);
            }
        }
        if (const auto changes = LspValues::map(edit->value(QStringLiteral("changes")))) {
            for (auto it = changes->cbegin(); it != changes->cend(); ++it) {
                if (fileUri && !lspFileUrisEqual(it.key(), *fileUri))
                    continue;
                codeActionRangesFromEdits(it.value(), out);
            }
        }
    }
    // In a bare command, "command" is a name and yields nothing, while its arguments sit beside it
    // in the action; in a full code action they sit inside the command map. Reading both keys
    // covers the two shapes.
    codeActionRangesFromCommandLike(map.value(QStringLiteral("command")), 0, out);
    codeActionRangesFromCommandLike(map.value(QStringLiteral("arguments")), 0, out);
    return out;
}

bool lspRangeCoversLine(const QVariant &range, qint64 line)
{
    const auto map = LspValues::map(range);
    if (!map)
        return false;
    const auto start = LspValues::map(map->value(QStringLiteral("start")));
    if (!start)
        return false;
    const auto startLine = LspValues::integer(start->value(QStringLiteral("line")));
    if (!startLine)
        return false;
    // A range without a usable end is taken as its start line alone. An end whose character is
    // missing counts as character 0.
    qint64 endLine = *startLine;
    qint64 endCharacter = 0;
    if (const auto end = LspValues::map(map->value(QStringLiteral("end")))) {
        if (const auto l = LspValues::integer(end->value(QStringLiteral("line"))))
            endLine = *l;
        if (const auto c = LspValues::integer(end->value(QStringLiteral("character"))))
            endCharacter = *c;
    }
    if (line < *startLine || line > endLine)
        return false;
    return !(line == endLine && endLine > *startLine && endCharacter == 0);
}

QVariantList codeActionsForLine(const QVariantList &actions, const std::optional<QString> &fileUri, qint64 line)
{
    QVariantList out;
    for (const QVariant &action : actions) {
        const QVariantList ranges = codeActionRanges(action, fileUri);
        // any_of is false for an empty list, so an action without ranges never matches a line; it
        // can reach the display only through the fallback to all actions.
        if (std::any_of(ranges.cbegin(), ranges.cend(), [line](const QVariant &r) { return lspRangeCoversLine(r, line); }))
            out.append(action);
    }
    return out;
}

QVariantList codeActionsForDisplay(const QVariantList &actions, const std::optional<QString> &fileUri, qint64 line)
{
    const QVariantList forLine = codeActionsForLine(actions, fileUri, line);
    return sortCodeActionsForDisplay(forLine.isEmpty() ? actions : forLine);
}

bool isImportLibraryCodeAction(const QVariant &action)
{
    if (!LspValues::map(action))
        return false;
    // The quote is part of the prefix, so "Import 'a.dart'" matches while a title like "Import
    // order" does not.
    const QString title = codeActionTitle(action).toLower();
    return title.startsWith(QLatin1String("import library")) || title.startsWith(QLatin1String("import '")) ||
           title.startsWith(QLatin1String("import \""));
}

QVariantList sortCodeActionsForDisplay(const QVariantList &actions)
{
    QVariantList sorted = actions;
    // Each criterion decides only when the two actions differ in it, which keeps the ordering
    // strict: a preferred "Wrap" comes before "Import 'a'", and that before "Add". Stability keeps
    // actions with equal titles in the order they came.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QVariant &a, const QVariant &b) {
        const bool preferredA = codeActionIsPreferred(a);
        const bool preferredB = codeActionIsPreferred(b);
        if (preferredA != preferredB)
            return preferredA;
        const bool importA = isImportLibraryCodeAction(a);
        const bool importB = isImportLibraryCodeAction(b);
        if (importA != importB)
            return importA;
        return codeActionTitle(a).toLower() < codeActionTitle(b).toLower();
    });
    return sorted;
}

} // namespace orvane
