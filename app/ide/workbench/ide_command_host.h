#pragma once

#include "app/ide/workbench_surface.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// What the built-in commands act on: the workbench page that runs them
// implements it over the session, the settings and its editors.
class IdeCommandHost {
public:
    virtual ~IdeCommandHost() = default;

    // The session's project root; none when unset or empty.
    virtual std::optional<QString> projectRoot() const = 0;
    virtual void toggleAiPanel() = 0;
    virtual void ensureAiPanelExpanded() = 0;
    virtual WorkbenchSurface workbenchSurface() const = 0;
    virtual void setWorkbenchSurface(WorkbenchSurface surface) = 0;
    virtual void revealFindInFiles() = 0;
    virtual void revealFindInFile() = 0;
    // Formats the file of the editor that last had keyboard focus, or tells
    // the user why it cannot.
    virtual void formatDocument() = 0;
    // On the editor that last had keyboard focus, when there is one.
    virtual void toggleLineComment() = 0;
    virtual bool formatOnSaveEnabled() const = 0;
    virtual void setFormatOnSaveEnabled(bool enabled) = 0;
    // The preview run with its checks (busy assistant, unsaved edits).
    virtual QCoro::Task<void> startPreview() = 0;
    // The package-name dialog; none when cancelled or nothing is mounted.
    virtual QCoro::Task<std::optional<QString>> askPackageName(QString actionLabel, QString subtitle,
                                                               QString title) = 0;
};

} // namespace orvane
