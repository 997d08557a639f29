/*
 * Reduces a code action, or a bare list of edits, to a plan for one open file: its text edits and,
 * where there is one, a command to run. parseLspWorkspaceEditAction first collects the edits whose
 * URI names the file, and only if there are none tries again with a fallback for a lone URI that
 * names no file. Both passes read edits through lspTextEditsFromList, which skips malformed
 * entries but throws ScrivetError when newText is present and not a string, so that one case fails
 * the whole parse.
 */
#include "scrivet/lsp/lsp_workspace_edit.h"

#include "scrivet/core/scrivet_error.h"
#include "scrivet/lsp/lsp_paths.h"
#include "scrivet/lsp/lsp_values.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

namespace orvane {

namespace {

struct LspPosition {
    qint64 line = 0;
    qint64 character = 0;
};

// Both numbers are required. A position without a character is rejected, not read as column 0, and
// its edit is then dropped.
std::optional<LspPosition> lspPositionOf(const QVariant &value)
{
    const auto map = LspValues::map(value);
    if (!map)
        return std::nullopt;
    const auto line = lspMapInt(map->value(QStringLiteral("line")));
    const auto character = lspMapInt(map->value(QStringLiteral("character")));
    if (!line || !character)
        return std::nullopt;
    return LspPosition{*line, *character};
}

// Edits per URI in the order the URIs were first met; an absent URI collects
// under the empty string.
struct LspEditsByUri {
    QStringList uris;
    QHash<QString, QList<LspTextEdit>> edits;

    void add(const QString &uri, const QList<LspTextEdit> &list)
    {
        // Has to come before the operator[] below, which creates the key; after it, no URI would
        // ever be recorded as new. The separate list is needed because QHash keeps no order.
        if (!edits.contains(uri))
            uris.append(uri);
        edits[uri].append(list);
    }
};

// Whether the fallback may apply a lone URI's edits to the open file: only
// when the edit names no other file. A file URI that is not the open file
// (the same file was already matched by path) belongs to another document.
bool lspFallbackMayApply(const QString &uri)
{
    if (uri.isEmpty())
        return true;
    const QUrl url(uri);
    return !url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty();
}

QList<LspTextEdit> lspEditsFromWorkspaceEdit(const QVariantMap &edit, const QString &fileUri,
                                             bool allowSingleFileFallback)
{
    LspEditsByUri collected;
    QList<LspTextEdit> result;
    // Files each non-empty list under its URI and adds it to the result when the URI names the
    // open file. Empty lists are not recorded, so a URI without edits does not count against the
    // single-URI fallback.
    const auto take = [&](const std::optional<QString> &uri, const QList<LspTextEdit> &list) {
        if (list.isEmpty())
            return;
        collected.add(uri.value_or(QString()), list);
        if (uri && lspWorkspaceEditTargetsFile(*uri, fileUri))
            result.append(list);
    };
    if (const auto changes = LspValues::map(edit.value(QStringLiteral("changes")))) {
        for (auto it = changes->cbegin(); it != changes->cend(); ++it)
            take(it.key(), lspTextEditsFromList(it.value()));
    }
    if (const auto documentChanges = LspValues::list(edit.value(QStringLiteral("documentChanges")))) {
        for (const QVariant &item : *documentChanges) {
            const auto change = LspValues::map(item);
            if (!change)
                continue;
            const QVariant kind = change->value(QStringLiteral("kind"));
            // Entries of another kind, such as creating, renaming or deleting a file, carry no
            // text edits. A kind that is not a string is skipped as well.
            if (!LspValues::isNull(kind) && LspValues::string(kind) != QStringLiteral("edit"))
                continue;
            std::optional<QString> uri;
            if (const auto document = LspValues::map(change->value(QStringLiteral("textDocument"))))
                uri = LspValues::string(document->value(QStringLiteral("uri")));
            else
                uri = LspValues::string(change->value(QStringLiteral("uri")));
            take(uri, lspTextEditsFromList(change->value(QStringLiteral("edits"))));
        }
    }
    if (!result.isEmpty())
        return result;
    // With edits under two or more URIs nothing tells which belong to the open file, so the
    // fallback needs exactly one.
    if (allowSingleFileFallback && collected.uris.size() == 1 && lspFallbackMayApply(collected.uris.front()))
        return collected.edits.value(collected.uris.front());
    return {};
}

// The command is either a name itself or a map holding the name under the same key. Other shapes,
// and names that lspCommandAppliesWorkspaceEdit refuses, leave the plan without a command.
std::optional<LspCommandInvocation> lspCommandFromAction(const QVariantMap &action)
{
    const QVariant command = action.value(QStringLiteral("command"));
    if (const auto name = LspValues::string(command)) {
        if (lspCommandAppliesWorkspaceEdit(*name))
            return LspCommandInvocation{*name};
    } else if (const auto map = LspValues::map(command)) {
        const auto inner = LspValues::string(map->value(QStringLiteral("command")));
        if (inner && lspCommandAppliesWorkspaceEdit(*inner))
            return LspCommandInvocation{*inner};
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> lspMapInt(const QVariant &value) { return LspValues::integer(value); }

QList<LspTextEdit> lspTextEditsFromList(const QVariant &value)
{
    QList<LspTextEdit> edits;
    const auto list = LspValues::list(value);
    if (!list)
        return edits;
    for (const QVariant &item : *list) {
        const auto map = LspValues::map(item);
        if (!map)
            continue;
        const auto range = LspValues::map(map->value(QStringLiteral("range")));
        if (!range)
            continue;
        const auto start = lspPositionOf(range->value(QStringLiteral("start")));
        const auto end = lspPositionOf(range->value(QStringLiteral("end")));
        if (!start || !end)
            continue;
        const QVariant newText = map->value(QStringLiteral("newText"));
        // A missing or null newText is allowed and becomes an empty string, which makes the edit a
        // deletion.
        if (!LspValues::isNull(newText) && !LspValues::string(newText))
            throw ScrivetError(ScrivetError::Kind::Format,
                               QStringLiteral("newText is a %1, not a string").arg(QString::fromUtf8(newText.typeName())));
        edits.append(LspTextEdit{start->line, start->character, end->line, end->character,
                                 LspValues::stringOr(newText)});
    }
    return edits;
}

// Decides by exclusion: any name but the empty one and this one counts, including names not known
// here.
bool lspCommandAppliesWorkspaceEdit(const QString &command)
{
    return !command.isEmpty() && command != QLatin1String("dart.logAction");
}

LspWorkspaceEditPlan parseLspWorkspaceEditAction(const QVariant &action, const QString &fileUri)
{
    LspWorkspaceEditPlan plan;
    // A bare list carries no URI, so its edits are taken as meant for the bound file, and there is
    // no command.
    if (LspValues::list(action)) {
        plan.edits = lspTextEditsFromList(action);
        return plan;
    }
    const auto map = LspValues::map(action);
    if (!map)
        return plan;
    // Without an "edit" map the action itself is read as the workspace edit, with "changes" or
    // "documentChanges" at its top level. The command is read from the action in either case.
    const QVariantMap source = LspValues::map(map->value(QStringLiteral("edit"))).value_or(*map);
    plan.edits = lspEditsFromWorkspaceEdit(source, fileUri, false);
    if (plan.edits.isEmpty())
        plan.edits = lspEditsFromWorkspaceEdit(source, fileUri, true);
    plan.command = lspCommandFromAction(*map);
    return plan;
}

} // namespace orvane
