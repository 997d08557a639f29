/*
 * Keeps undo and redo as two stacks of edit entries and moves entries between them by running the
 * apply callback. A new edit goes onto the undo stack, perhaps merged into the newest entry, and
 * empties the redo stack. A compound notes the stack's size when opened and folds everything above
 * that mark into one entry when ended. Without an apply callback, edits are still recorded but
 * undo and redo return false.
 */
#include "scrivet/core/undo_redo_controller.h"

#include "scrivet/core/scrivet_host.h"

namespace orvane {

void CompoundOperationHandle::end()
{
    if (!m_active)
        return;
    if (!m_controller || m_controller->isDisposed()) {
        m_active = false;
        return;
    }
    m_controller->endCompound(*this);
}

void UndoRedoController::recordEdit(const EditOperation::Ptr &operation)
{
    // Edits reported while step() runs the callback are replays, so recording them would duplicate
    // history and wipe the redo stack.
    if (m_disposed || m_applying || !operation)
        return;
    m_redoStack.clear();
    // The barrier set by beginCompoundOperation() keeps a compound's first edit from merging into
    // the entry below its mark, where endCompound() would not find it.
    if (!m_undoStack.isEmpty() && !m_mergeBarrier && m_undoStack.back()->canMergeWith(*operation)) {
        m_undoStack.back() = m_undoStack.back()->mergeWith(*operation);
    } else {
        m_undoStack.append(operation);
        trimUndoStack();
    }
    m_mergeBarrier = false;
    notify();
}

void UndoRedoController::trimUndoStack()
{
    // Dropping entries while a compound is open would shift its start mark
    // and leave its step in pieces; the compound's end trims instead.
    if (m_openCompounds > 0)
        return;
    const qsizetype excess = m_undoStack.size() - kMaxUndoEntries;
    if (excess > 0)
        m_undoStack.remove(0, excess);
}

bool UndoRedoController::step(QList<EditOperation::Ptr> &from, QList<EditOperation::Ptr> &to, bool invert)
{
    if (m_disposed || from.isEmpty() || !m_applyEdit)
        return false;
    const EditOperation::Ptr entry = from.takeLast();
    // Must be reset on both ways out; if left set, recordEdit() would ignore every later edit.
    m_applying = true;
    try {
        // Undo applies the inverse but moves the original entry across, so redo can apply it
        // unchanged.
        m_applyEdit(invert ? entry->inverse() : entry);
    } catch (...) {
        m_applying = false;
        // The step did not happen: the entry stays where it was.
        from.append(entry);
        throw;
    }
    m_applying = false;
    // The callback may dispose this controller, and its cleared stacks must then stay empty.
    if (!m_disposed)
        to.append(entry);
    notify();
    return true;
}

bool UndoRedoController::undo() { return step(m_undoStack, m_redoStack, true); }

bool UndoRedoController::redo() { return step(m_redoStack, m_undoStack, false); }

void UndoRedoController::clear()
{
    if (m_disposed)
        return;
    m_undoStack.clear();
    m_redoStack.clear();
    notify();
}

CompoundOperationHandle UndoRedoController::beginCompoundOperation()
{
    if (!m_disposed) {
        m_mergeBarrier = true;
        ++m_openCompounds;
    }
    return CompoundOperationHandle(this, m_undoStack.size(), !m_disposed);
}

void UndoRedoController::endCompound(CompoundOperationHandle &handle)
{
    handle.m_active = false;
    m_openCompounds = std::max(0, m_openCompounds - 1);
    // Undo or clear() may have shrunk the stack below the mark since the compound began.
    const qsizetype mark = std::min(handle.startMark(), m_undoStack.size());
    if (mark < m_undoStack.size()) {
        // With mark 2 and five entries, the last three become one and the stack ends at three. A
        // nested compound that ended earlier counts as a single entry here.
        QList<EditOperation::Ptr> entries = m_undoStack.mid(mark);
        m_undoStack.resize(mark);
        // Takes the cursor state from before the first entry and after the last, and must be built
        // before entries is moved away.
        EditOperation::Context context{entries.front()->selectionBefore(), entries.back()->selectionAfter(),
                                       entries.front()->multiCursorsBefore(), entries.back()->multiCursorsAfter()};
        m_undoStack.append(std::make_shared<CompoundOperation>(std::move(entries), std::move(context)));
    }
    trimUndoStack();
    notify();
}

void UndoRedoController::setApplyEditCallback(ApplyEditCallback callback)
{
    if (m_disposed)
        return;
    m_applyEdit = std::move(callback);
}

void UndoRedoController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_applyEdit = nullptr;
    m_undoStack.clear();
    m_redoStack.clear();
    m_listeners.clear();
}

void UndoRedoController::replaceNewestUndoEntry(const EditOperation::Ptr &operation)
{
    if (!m_undoStack.isEmpty() && operation)
        m_undoStack.back() = operation;
}

int UndoRedoController::addListener(std::function<void()> listener)
{
    m_listeners.emplace_back(m_nextListenerId, std::move(listener));
    return m_nextListenerId++;
}

void UndoRedoController::removeListener(int id)
{
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [id](const auto &l) { return l.first == id; });
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void UndoRedoController::_notifyListenersPublic() { notify(); }

void UndoRedoController::notify()
{
    if (m_disposed)
        return;
    // Iterates over a copy, so a listener may add or remove listeners without invalidating the
    // loop; such changes count from the next round.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners)
        listener();
}

} // namespace orvane
