#pragma once

#include "app/toolchain/hosted_preview_error_location.h"

#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// What the design canvas reads of the open project, and what the buttons of
// its failure screen ask for. The program's form reaches the controllers;
// tests give their own.
class DesignCanvasProject {
public:
    virtual ~DesignCanvasProject() = default;

    // Path and text of each file the assistant holds for the project.
    virtual QList<QPair<QString, QString>> fileTexts() const = 0;
    // Empty without an open project.
    virtual QString projectName() const = 0;
    // Shows the place of a build error in the editor.
    virtual void openLocation(const HostedPreviewErrorLocation &location) = 0;
    // Hands the preview's fix prompt to the assistant in a new chat.
    virtual QCoro::Task<void> askAiToFix() = 0;
};

} // namespace orvane
