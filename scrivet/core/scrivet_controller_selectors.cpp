/*
 * Carries out macOS edit commands on the editor. performSelector gives the raw name to
 * _selectorHandler if one is set, which then replaces the built-in handling; otherwise it looks
 * the name up and passes a known command to applyMacosEditCommand. There the composition check and
 * the read-only check must both let the command through before the switch maps it to the
 * controller's key, clipboard, undo and selection methods.
 */
#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/scrivet_spawn.h"

namespace orvane {

namespace {

using SelectorCmd = ScrivetMacosEditCommand;

// What still runs while an input method composes: nothing that moves the
// caret or edits around the composition.
bool selectorRunsDuringComposition(SelectorCmd command)
{
    return command == SelectorCmd::copy || command == SelectorCmd::cut || command == SelectorCmd::paste ||
           command == SelectorCmd::selectAll || command == SelectorCmd::undo || command == SelectorCmd::redo;
}

// Caret moves are not on this list, so they do nothing here while the editor is read-only. Only
// copy and selectAll are on both lists and run in either state.
bool selectorRunsWhileReadOnly(SelectorCmd command)
{
    return command == SelectorCmd::copy || command == SelectorCmd::selectAll || command == SelectorCmd::cancel;
}

} // namespace

void ScrivetController::performSelector(const QString &name)
{
    if (_selectorHandler) {
        _selectorHandler(name);
        return;
    }
    // A name with no matching command is ignored.
    if (const std::optional<ScrivetMacosEditCommand> command = ScrivetMacosSelectorHelper::commandFor(name))
        applyMacosEditCommand(*command);
}

void ScrivetController::applyMacosEditCommand(ScrivetMacosEditCommand command)
{
    if (_imeComposition && !selectorRunsDuringComposition(command))
        return;
    if (readOnly && !selectorRunsWhileReadOnly(command))
        return;
    switch (command) {
    case SelectorCmd::deleteBackward:
        hasMultiCursors() ? backspaceAtAllCursors() : backspace();
        break;
    case SelectorCmd::deleteForward:
        hasMultiCursors() ? deleteAtAllCursors() : deleteForward();
        break;
    case SelectorCmd::deleteWordBackward:
    case SelectorCmd::deleteWordForward:
    case SelectorCmd::moveWordLeft:
    case SelectorCmd::moveWordRight:
    case SelectorCmd::extendWordLeft:
    case SelectorCmd::extendWordRight:
        // Word boundaries are the view's; it runs these itself.
        break;
    case SelectorCmd::deleteToBeginningOfLine:
        // Passing true extends the selection, as extendLineStart does below, so that backspace has
        // the text back to the line start to delete. The order matters: backspace first would act
        // on the old selection or caret.
        pressHomeKey(true);
        backspace();
        break;
    case SelectorCmd::deleteToEndOfLine:
        pressEndKey(true);
        // At the end of a line there is nothing to its right but the line
        // break: that goes, not the character before the caret.
        _selection().isCollapsed() ? deleteForward() : backspace();
        break;
    case SelectorCmd::copy:
        copy();
        break;
    case SelectorCmd::cut:
        cut();
        break;
    case SelectorCmd::paste:
        scrivetSpawn(paste(), QStringLiteral("Editor paste"));
        break;
    case SelectorCmd::selectAll:
        selectAll();
        break;
    case SelectorCmd::undo:
        // Without an undo controller, undo and redo do nothing.
        if (_undoController)
            _undoController->undo();
        break;
    case SelectorCmd::redo:
        if (_undoController)
            _undoController->redo();
        break;
    case SelectorCmd::indent:
        indent();
        break;
    case SelectorCmd::unindent:
        unindent();
        break;
    case SelectorCmd::moveLeft:
    case SelectorCmd::extendLeft:
        // Both labels share one call, and the comparison is true only for the extending command;
        // the pairs below follow the same pattern.
        pressLetfArrowKey(command == SelectorCmd::extendLeft);
        break;
    case SelectorCmd::moveRight:
    case SelectorCmd::extendRight:
        pressRightArrowKey(command == SelectorCmd::extendRight);
        break;
    case SelectorCmd::moveUp:
    case SelectorCmd::extendUp:
        pressUpArrowKey(command == SelectorCmd::extendUp);
        break;
    case SelectorCmd::moveDown:
    case SelectorCmd::extendDown:
        pressDownArrowKey(command == SelectorCmd::extendDown);
        break;
    case SelectorCmd::moveLineStart:
    case SelectorCmd::extendLineStart:
        pressHomeKey(command == SelectorCmd::extendLineStart);
        break;
    case SelectorCmd::moveLineEnd:
    case SelectorCmd::extendLineEnd:
        pressEndKey(command == SelectorCmd::extendLineEnd);
        break;
    case SelectorCmd::moveDocumentStart:
        setSelectionSilently(EditorSelection::collapsed(0));
        break;
    case SelectorCmd::moveDocumentEnd:
        setSelectionSilently(EditorSelection::collapsed(length()));
        break;
    case SelectorCmd::extendDocumentStart:
        // The base stays and only the extent moves: base 7 with extent 9 becomes base 7 with
        // extent 0, so the text from 7 to 9 is no longer selected.
        setSelectionSilently(EditorSelection(_selection().baseOffset, 0));
        break;
    case SelectorCmd::extendDocumentEnd:
        setSelectionSilently(EditorSelection(_selection().baseOffset, length()));
        break;
    case SelectorCmd::cancel:
        // One cancel does both steps, whichever of the two was active, and does not set the main
        // selection itself.
        suggestionsNotifier.reset();
        clearMultiCursors();
        break;
    }
}

} // namespace orvane
