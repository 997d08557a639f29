#pragma once

#include "app/core/change_notifier.h"
#include "app/ide/editor/development_editor_actions.h"
#include "app/ide/editor/development_editor_assistant.h"
#include "app/ide/editor/development_editor_project.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace orvane {

class ControllerFindInFile;

// Everything the editor zone reads or calls besides the IDE session, in
// three parts (the assistant's files, the project with its rights and
// settings, the actions), and the notifiers it listens to. fromContainer()
// reads the program's controllers; tests give their own.
struct DevelopmentEditorSources {
    std::shared_ptr<DevelopmentEditorAssistant> assistant;
    std::shared_ptr<DevelopmentEditorProject> project;
    std::shared_ptr<DevelopmentEditorActions> actions;

    // Tells of a long task starting or ending.
    QPointer<ChangeNotifier> longTask;
    // Which code editor's find bar the workbench drives; none: no find bar.
    QPointer<ControllerFindInFile> findInFile;

    // Tell of a change of what the parts read: the zone looks again and
    // redraws when what it shows differs.
    QList<QPointer<ChangeNotifier>> watched;
    // The assistant's editor surface: its notifications re-resolve the text.
    QPointer<ChangeNotifier> editorSurface;

    static DevelopmentEditorSources fromContainer();
};

} // namespace orvane
