#pragma once

#include <QString>

#include <optional>

namespace orvane {

// An editing command named by a platform action selector.
enum class ScrivetMacosEditCommand {
    deleteBackward,
    deleteForward,
    deleteWordBackward,
    deleteWordForward,
    deleteToBeginningOfLine,
    deleteToEndOfLine,
    copy,
    cut,
    paste,
    selectAll,
    undo,
    redo,
    indent,
    unindent,
    moveLeft,
    moveRight,
    moveUp,
    moveDown,
    extendLeft,
    extendRight,
    extendUp,
    extendDown,
    moveWordLeft,
    moveWordRight,
    extendWordLeft,
    extendWordRight,
    moveLineStart,
    moveLineEnd,
    extendLineStart,
    extendLineEnd,
    moveDocumentStart,
    moveDocumentEnd,
    extendDocumentStart,
    extendDocumentEnd,
    cancel,
};

// "ScrivetMacosEditCommand." followed by the value's name.
QString toString(ScrivetMacosEditCommand command);

// Maps the standard action selectors of the platform's key bindings
// ("deleteBackward:", "moveUpAndModifySelection:") to editor commands.
class ScrivetMacosSelectorHelper {
public:
    // Exact, case-sensitive; none for a name outside the table.
    static std::optional<ScrivetMacosEditCommand> commandFor(const QString &selectorName);
};

} // namespace orvane
