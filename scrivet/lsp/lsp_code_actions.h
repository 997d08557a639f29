#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace orvane {

// Choosing and ordering the protocol-shaped code actions shown for a line.

// The actions of `line`, or all of them when none is; sorted for display.
QVariantList codeActionsForDisplay(const QVariantList &actions, const std::optional<QString> &fileUri, qint64 line);
// The actions, in their order, with a range that covers `line`.
QVariantList codeActionsForLine(const QVariantList &actions, const std::optional<QString> &fileUri, qint64 line);
// Every range an action touches: its diagnostics, its own range, its edits
// (for the given file only) and ranges nested in its command and arguments.
QVariantList codeActionRanges(const QVariant &action, const std::optional<QString> &fileUri);
// A range ending at character 0 of a later line does not cover that line.
bool lspRangeCoversLine(const QVariant &range, qint64 line);
// Preferred first, then library imports, then by title ignoring case.
QVariantList sortCodeActionsForDisplay(const QVariantList &actions);
bool isImportLibraryCodeAction(const QVariant &action);

} // namespace orvane
