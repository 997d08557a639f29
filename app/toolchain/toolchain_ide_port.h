#pragma once

#include "app/toolchain/code_issue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The project open in the editor, as the toolchain reads it.
struct ToolchainOpenProject {
    QString uid;
    QString name;
    // A local folder or a "cloud://" root; may be blank.
    QString localDiskPath;
    QString typeId;
};

// What the build, run and preview toolchain needs of the project and IDE
// folders above it. Registered at start-up.
class ToolchainIdePort {
public:
    static constexpr const char *portName = "ToolchainIdePort";

    virtual ~ToolchainIdePort() = default;

    // The project open in the editor, or none.
    virtual std::optional<ToolchainOpenProject> openProject() = 0;
    // The root folder or cloud root of the project open in the IDE, or none.
    virtual std::optional<QString> ideProjectRoot() = 0;
    // Project-relative paths with unsaved edits, sorted.
    virtual QStringList unsavedPaths() = 0;
    // Whether debounced disk saves are still waiting.
    virtual bool hasPendingDiskSaves() = 0;
    // Replaces the one hook the IDE calls with the project-relative path of
    // each file it has written to disk; an empty function removes it.
    virtual void setWrittenFileHook(std::function<void(const QString &relativePath)> hook) = 0;
    // Stops the preview session of the open project.
    virtual QCoro::Task<void> stopDebug() = 0;
    // The editor's syntax check of one source text, sorted by line.
    virtual QCoro::Task<QList<CodeIssue>> analyzeSource(QString path, QString text) = 0;
};

} // namespace orvane
