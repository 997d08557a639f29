#pragma once

#include "app/platform/file_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace orvane {

class DevelopmentCodeEditorBody;

// What the editor zone does beyond the session: its writes, the header's
// actions and the code editor it shows. The program's form
// (AppDevelopmentEditorActions) calls the controllers it is given; tests
// give their own.
class DevelopmentEditorActions {
public:
    virtual ~DevelopmentEditorActions() = default;
    // Writes the text into the project under root, creating no missing file
    // and letting an empty text overwrite; answers whether it was written.
    virtual QCoro::Task<bool> writeText(QString text, QString root, QString path, bool flushToDisk) = 0;
    virtual void revealFindInFiles() = 0;
    // The chosen parent folder, none when the dialog was closed.
    virtual QCoro::Task<std::optional<QString>> exportDialog(QWidget *context, QString projectName) = 0;
    virtual QCoro::Task<void> exportProject(QWidget *context, QString parentFolder, QList<FileModel> files,
                                            QString projectName) = 0;
    // A long task's progress overlay is up; the code editor takes the
    // keyboard focus back when it (or the files' loading) ends.
    virtual bool longTaskActive() = 0;
    // The code editor body, owned by parent; none: the zone's own code
    // editor bound to the session.
    virtual DevelopmentCodeEditorBody *codeEditor(QWidget *parent) = 0;
};

} // namespace orvane
