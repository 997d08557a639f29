#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace orvane {

class UndoRedoController;

// One undo history per file for the process, so that an editor that binds
// to the same path again (a tab switch) finds its history. Paths are
// normalised (forward slashes).
class IdeEditorUndoStackHelper {
public:
    static IdeEditorUndoStackHelper &instance();

    // The stored controller unless it was disposed; else a new one.
    std::shared_ptr<UndoRedoController> controllerForPath(const QString &path);
    // Empties the path's stacks; the controller stays.
    void discardPath(const QString &path);
    void discardAll();
    // A moved controller replaces one already under the new key, whose
    // stacks are emptied.
    void remapPaths(const std::function<QString(const QString &)> &resolver);

private:
    QHash<QString, std::shared_ptr<UndoRedoController>> m_controllers;
};

} // namespace orvane
