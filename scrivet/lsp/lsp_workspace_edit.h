#pragma once

#include "scrivet/lsp/lsp_text_edit.h"

#include <QVariant>

#include <optional>

namespace orvane {

// Reading workspace edits and code actions from protocol-shaped maps and
// lists. Unreadable parts are skipped; a "newText" that is present but not
// a string throws ScrivetError (Kind::Format) and ends the reading.

std::optional<qint64> lspMapInt(const QVariant &value);
QList<LspTextEdit> lspTextEditsFromList(const QVariant &value);
// True for a non-empty command other than the one that only logs.
bool lspCommandAppliesWorkspaceEdit(const QString &command);
LspWorkspaceEditPlan parseLspWorkspaceEditAction(const QVariant &action, const QString &fileUri);

} // namespace orvane
