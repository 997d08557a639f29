#pragma once

#include "app/ide/editor/development_editor_actions.h"

namespace orvane {

class ControllerFindInFiles;
class ControllerIdeTask;

// The program's editor actions: the project's own writer, the export
// through the shared progress overlay, and plain calls on the controllers
// it is given, which live for the process.
class AppDevelopmentEditorActions final : public DevelopmentEditorActions {
public:
    struct Controllers {
        ControllerFindInFiles &findInFiles;
        ControllerIdeTask &longTask;
    };
    explicit AppDevelopmentEditorActions(Controllers controllers);

    QCoro::Task<bool> writeText(QString text, QString root, QString path, bool flushToDisk) override;
    void revealFindInFiles() override;
    QCoro::Task<std::optional<QString>> exportDialog(QWidget *context, QString projectName) override;
    QCoro::Task<void> exportProject(QWidget *context, QString parentFolder, QList<FileModel> files,
                                    QString projectName) override;
    bool longTaskActive() override;
    DevelopmentCodeEditorBody *codeEditor(QWidget *parent) override;

private:
    Controllers m_c;
};

} // namespace orvane
