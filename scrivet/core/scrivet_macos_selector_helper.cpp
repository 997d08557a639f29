/*
 * Translates the action selector names that macOS sends for key bindings into the editor's own
 * command values, and turns those values back into readable names. The lookup goes through one
 * constant hash, built on first use and then only read. The two directions are not inverses:
 * several selectors share a command, and toString() yields the enum value's name, not a selector.
 */
#include "scrivet/core/scrivet_macos_selector_helper.h"

#include <QHash>

namespace orvane {

namespace {

using SelectorTableCmd = ScrivetMacosEditCommand;

// The table sits inside the function, so it is built on the first call, and C++ makes that
// initialisation happen once even when threads race to it. Callers share the one instance by
// reference.
const QHash<QString, ScrivetMacosEditCommand> &selectorCommandTable()
{
    // Keys carry the selector's trailing colon, so "copy" without it finds nothing. Different
    // selectors may lead to one command: "delete:" acts as "deleteBackward:", "pasteAsPlainText:"
    // as "paste:", and the paragraph moves as line moves. Keys must stay unique, since a repeated
    // key in a QHash list silently replaces the earlier entry.
    static const QHash<QString, ScrivetMacosEditCommand> table = {
        {QStringLiteral("deleteBackward:"), SelectorTableCmd::deleteBackward},
        {QStringLiteral("delete:"), SelectorTableCmd::deleteBackward},
        {QStringLiteral("deleteForward:"), SelectorTableCmd::deleteForward},
        {QStringLiteral("deleteWordBackward:"), SelectorTableCmd::deleteWordBackward},
        {QStringLiteral("deleteWordForward:"), SelectorTableCmd::deleteWordForward},
        {QStringLiteral("deleteToBeginningOfLine:"), SelectorTableCmd::deleteToBeginningOfLine},
        {QStringLiteral("deleteToEndOfLine:"), SelectorTableCmd::deleteToEndOfLine},
        {QStringLiteral("copy:"), SelectorTableCmd::copy},
        {QStringLiteral("cut:"), SelectorTableCmd::cut},
        {QStringLiteral("paste:"), SelectorTableCmd::paste},
        {QStringLiteral("pasteAsPlainText:"), SelectorTableCmd::paste},
        {QStringLiteral("selectAll:"), SelectorTableCmd::selectAll},
        {QStringLiteral("undo:"), SelectorTableCmd::undo},
        {QStringLiteral("redo:"), SelectorTableCmd::redo},
        {QStringLiteral("insertTab:"), SelectorTableCmd::indent},
        {QStringLiteral("insertBacktab:"), SelectorTableCmd::unindent},
        {QStringLiteral("moveLeft:"), SelectorTableCmd::moveLeft},
        {QStringLiteral("moveBackward:"), SelectorTableCmd::moveLeft},
        {QStringLiteral("moveRight:"), SelectorTableCmd::moveRight},
        {QStringLiteral("moveForward:"), SelectorTableCmd::moveRight},
        {QStringLiteral("moveUp:"), SelectorTableCmd::moveUp},
        {QStringLiteral("moveDown:"), SelectorTableCmd::moveDown},
        {QStringLiteral("moveLeftAndModifySelection:"), SelectorTableCmd::extendLeft},
        {QStringLiteral("moveRightAndModifySelection:"), SelectorTableCmd::extendRight},
        {QStringLiteral("moveUpAndModifySelection:"), SelectorTableCmd::extendUp},
        {QStringLiteral("moveDownAndModifySelection:"), SelectorTableCmd::extendDown},
        {QStringLiteral("moveWordLeft:"), SelectorTableCmd::moveWordLeft},
        {QStringLiteral("moveWordRight:"), SelectorTableCmd::moveWordRight},
        {QStringLiteral("moveWordLeftAndModifySelection:"), SelectorTableCmd::extendWordLeft},
        {QStringLiteral("moveWordRightAndModifySelection:"), SelectorTableCmd::extendWordRight},
        {QStringLiteral("moveToLeftEndOfLine:"), SelectorTableCmd::moveLineStart},
        {QStringLiteral("moveToBeginningOfParagraph:"), SelectorTableCmd::moveLineStart},
        {QStringLiteral("moveToRightEndOfLine:"), SelectorTableCmd::moveLineEnd},
        {QStringLiteral("moveToEndOfParagraph:"), SelectorTableCmd::moveLineEnd},
        {QStringLiteral("moveToLeftEndOfLineAndModifySelection:"), SelectorTableCmd::extendLineStart},
        {QStringLiteral("moveParagraphBackwardAndModifySelection:"), SelectorTableCmd::extendLineStart},
        {QStringLiteral("moveToRightEndOfLineAndModifySelection:"), SelectorTableCmd::extendLineEnd},
        {QStringLiteral("moveParagraphForwardAndModifySelection:"), SelectorTableCmd::extendLineEnd},
        {QStringLiteral("moveToBeginningOfDocument:"), SelectorTableCmd::moveDocumentStart},
        {QStringLiteral("moveToEndOfDocument:"), SelectorTableCmd::moveDocumentEnd},
        {QStringLiteral("moveToBeginningOfDocumentAndModifySelection:"), SelectorTableCmd::extendDocumentStart},
        {QStringLiteral("moveToEndOfDocumentAndModifySelection:"), SelectorTableCmd::extendDocumentEnd},
        {QStringLiteral("cancelOperation:"), SelectorTableCmd::cancel},
    };
    return table;
}

} // namespace

std::optional<ScrivetMacosEditCommand> ScrivetMacosSelectorHelper::commandFor(const QString &selectorName)
{
    const auto &table = selectorCommandTable();
    const auto it = table.constFind(selectorName);
    // An unknown or empty name ends here. The end iterator must not be dereferenced, and an empty
    // optional lets the caller tell "no command" from deleteBackward, whose value is 0.
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

QString toString(ScrivetMacosEditCommand command)
{
    // Indexed by the enum's numeric value, so the order must match the declaration exactly. For
    // example, copy has value 6 and names[6] is "copy".
    static const char *const names[] = {
        "deleteBackward", "deleteForward", "deleteWordBackward", "deleteWordForward", "deleteToBeginningOfLine",
        "deleteToEndOfLine", "copy", "cut", "paste", "selectAll", "undo", "redo", "indent", "unindent", "moveLeft",
        "moveRight", "moveUp", "moveDown", "extendLeft", "extendRight", "extendUp", "extendDown", "moveWordLeft",
        "moveWordRight", "extendWordLeft", "extendWordRight", "moveLineStart", "moveLineEnd", "extendLineStart",
        "extendLineEnd", "moveDocumentStart", "moveDocumentEnd", "extendDocumentStart", "extendDocumentEnd", "cancel",
    };
    // Catches a name added or left out, but not two names swapped. It measures the enum by its
    // last value: cancel is 34, so 35 names are required. Keep cancel last and put new values
    // before it, at the same position in both lists.
    static_assert(std::size(names) == size_t(ScrivetMacosEditCommand::cancel) + 1);
    return QStringLiteral("ScrivetMacosEditCommand.") + QLatin1String(names[size_t(command)]);
}

} // namespace orvane
