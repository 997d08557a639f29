#pragma once

#include "scrivet/core/edit_operation.h"

#include <functional>
#include <vector>

namespace orvane {

class UndoRedoController;

// An open compound step: every entry recorded from its start mark on becomes
// one undo step at `end`.
class CompoundOperationHandle {
public:
    CompoundOperationHandle(UndoRedoController *controller, qsizetype startMark, bool active)
        : m_controller(controller), m_startMark(startMark), m_active(active)
    {
    }
    void end();
    bool isActive() const { return m_active; }
    qsizetype startMark() const { return m_startMark; }

private:
    friend class UndoRedoController;
    UndoRedoController *m_controller;
    qsizetype m_startMark;
    bool m_active;
};

// Undo and redo history of one document. Shared by the editor, its view and
// the IDE session, owned by none of them.
class UndoRedoController {
public:
    static constexpr qsizetype kMaxUndoEntries = 1000;
    using ApplyEditCallback = std::function<void(const EditOperation::Ptr &)>;

    UndoRedoController() = default;

    void recordEdit(const EditOperation::Ptr &operation);
    bool undo();
    bool redo();
    bool canUndo() const { return !m_disposed && !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_disposed && !m_redoStack.isEmpty(); }
    void clear();
    CompoundOperationHandle beginCompoundOperation();
    void setApplyEditCallback(ApplyEditCallback callback);
    bool hasApplyEditCallback() const { return bool(m_applyEdit); }
    void dispose();
    bool isDisposed() const { return m_disposed; }
    bool isApplying() const { return m_applying && !m_disposed; }

    const QList<EditOperation::Ptr> &undoStack() const { return m_undoStack; }
    const QList<EditOperation::Ptr> &redoStack() const { return m_redoStack; }
    // The editor swaps its newest entry for a copy with other cursor lists.
    void replaceNewestUndoEntry(const EditOperation::Ptr &operation);

    int addListener(std::function<void()> listener);
    void removeListener(int id);
    void _notifyListenersPublic();

private:
    friend class CompoundOperationHandle;
    void endCompound(CompoundOperationHandle &handle);
    void trimUndoStack();
    bool step(QList<EditOperation::Ptr> &from, QList<EditOperation::Ptr> &to, bool invert);
    void notify();

    QList<EditOperation::Ptr> m_undoStack;
    QList<EditOperation::Ptr> m_redoStack;
    ApplyEditCallback m_applyEdit;
    bool m_applying = false;
    bool m_mergeBarrier = false;
    bool m_disposed = false;
    int m_openCompounds = 0;
    std::vector<std::pair<int, std::function<void()>>> m_listeners;
    int m_nextListenerId = 1;
};

} // namespace orvane
