#include "scrivet/core/scrivet_macos_selector_helper.h"

#include <QHash>

namespace orvane {

namespace {

using Cmd = ScrivetMacosEditCommand;

const QHash<QString, ScrivetMacosEditCommand> &selectorCommandTable()
{
    static const QHash<QString, ScrivetMacosEditCommand> table = {
        {QStringLiteral("deleteBackward:"), Cmd::deleteBackward},
        {QStringLiteral("delete:"), Cmd::deleteBackward},
        {QStringLiteral("deleteForward:"), Cmd::deleteForward},
        {QStringLiteral("deleteWordBackward:"), Cmd::deleteWordBackward},
        {QStringLiteral("deleteWordForward:"), Cmd::deleteWordForward},
        {QStringLiteral("deleteToBeginningOfLine:"), Cmd::deleteToBeginningOfLine},
        {QStringLiteral("deleteToEndOfLine:"), Cmd::deleteToEndOfLine},
        {QStringLiteral("copy:"), Cmd::copy},
        {QStringLiteral("cut:"), Cmd::cut},
        {QStringLiteral("paste:"), Cmd::paste},
        {QStringLiteral("pasteAsPlainText:"), Cmd::paste},
        {QStringLiteral("selectAll:"), Cmd::selectAll},
        {QStringLiteral("undo:"), Cmd::undo},
        {QStringLiteral("redo:"), Cmd::redo},
        {QStringLiteral("insertTab:"), Cmd::indent},
        {QStringLiteral("insertBacktab:"), Cmd::unindent},
        {QStringLiteral("moveLeft:"), Cmd::moveLeft},
        {QStringLiteral("moveBackward:"), Cmd::moveLeft},
        {QStringLiteral("moveRight:"), Cmd::moveRight},
        {QStringLiteral("moveForward:"), Cmd::moveRight},
        {QStringLiteral("moveUp:"), Cmd::moveUp},
        {QStringLiteral("moveDown:"), Cmd::moveDown},
        {QStringLiteral("moveLeftAndModifySelection:"), Cmd::extendLeft},
        {QStringLiteral("moveRightAndModifySelection:"), Cmd::extendRight},
        {QStringLiteral("moveUpAndModifySelection:"), Cmd::extendUp},
        {QStringLiteral("moveDownAndModifySelection:"), Cmd::extendDown},
        {QStringLiteral("moveWordLeft:"), Cmd::moveWordLeft},
        {QStringLiteral("moveWordRight:"), Cmd::moveWordRight},
        {QStringLiteral("moveWordLeftAndModifySelection:"), Cmd::extendWordLeft},
        {QStringLiteral("moveWordRightAndModifySelection:"), Cmd::extendWordRight},
        {QStringLiteral("moveToLeftEndOfLine:"), Cmd::moveLineStart},
        {QStringLiteral("moveToBeginningOfParagraph:"), Cmd::moveLineStart},
        {QStringLiteral("moveToRightEndOfLine:"), Cmd::moveLineEnd},
        {QStringLiteral("moveToEndOfParagraph:"), Cmd::moveLineEnd},
        {QStringLiteral("moveToLeftEndOfLineAndModifySelection:"), Cmd::extendLineStart},
        {QStringLiteral("moveParagraphBackwardAndModifySelection:"), Cmd::extendLineStart},
        {QStringLiteral("moveToRightEndOfLineAndModifySelection:"), Cmd::extendLineEnd},
        {QStringLiteral("moveParagraphForwardAndModifySelection:"), Cmd::extendLineEnd},
        {QStringLiteral("moveToBeginningOfDocument:"), Cmd::moveDocumentStart},
        {QStringLiteral("moveToEndOfDocument:"), Cmd::moveDocumentEnd},
        {QStringLiteral("moveToBeginningOfDocumentAndModifySelection:"), Cmd::extendDocumentStart},
        {QStringLiteral("moveToEndOfDocumentAndModifySelection:"), Cmd::extendDocumentEnd},
        {QStringLiteral("cancelOperation:"), Cmd::cancel},
    };
    return table;
}

} // namespace

std::optional<ScrivetMacosEditCommand> ScrivetMacosSelectorHelper::commandFor(const QString &selectorName)
{
    const auto &table = selectorCommandTable();
    const auto it = table.constFind(selectorName);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

QString toString(ScrivetMacosEditCommand command)
{
    static const char *const names[] = {
        "deleteBackward", "deleteForward", "deleteWordBackward", "deleteWordForward", "deleteToBeginningOfLine",
        "deleteToEndOfLine", "copy", "cut", "paste", "selectAll", "undo", "redo", "indent", "unindent", "moveLeft",
        "moveRight", "moveUp", "moveDown", "extendLeft", "extendRight", "extendUp", "extendDown", "moveWordLeft",
        "moveWordRight", "extendWordLeft", "extendWordRight", "moveLineStart", "moveLineEnd", "extendLineStart",
        "extendLineEnd", "moveDocumentStart", "moveDocumentEnd", "extendDocumentStart", "extendDocumentEnd", "cancel",
    };
    static_assert(std::size(names) == size_t(ScrivetMacosEditCommand::cancel) + 1);
    return QStringLiteral("ScrivetMacosEditCommand.") + QLatin1String(names[size_t(command)]);
}

} // namespace orvane
