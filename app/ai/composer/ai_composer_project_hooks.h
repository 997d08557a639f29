#pragma once

#include "app/ai/model/ai_project_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// What the composer's project rules need of the projects subsystem, which
// sits above this folder: its file access (local disk or the cloud
// workspace) and its scan for tutorial placeholders. The shell installs the
// real ones at start-up; until then reads find nothing, writes answer false
// and the scan finds nothing.
struct AiComposerProjectHooks {
    std::function<std::optional<QString>(const QString &projectRoot, const QString &relativePath)> readFileSync;
    std::function<QCoro::Task<std::optional<QString>>(QString projectRoot, QString relativePath)> readFile;
    // allowCreate false: a missing file is not created.
    std::function<QCoro::Task<bool>(QString content, QString projectRoot, QString relativePath, bool allowCreate)>
        writeFile;
    std::function<QList<AnalyzerDiagnosticModel>(const QString &projectRoot)> scanPlaceholders;
    // The project-relative form of a path; none for a blank one.
    std::function<std::optional<QString>(const QString &path, const std::optional<QString> &projectRoot,
                                         const QStringList &knownPaths)>
        resolveProjectRelativePath;

    static const AiComposerProjectHooks &current();
    static void install(AiComposerProjectHooks hooks);

    // Each falls back to the empty answer when its hook is missing.
    static std::optional<QString> callReadFileSync(const QString &projectRoot, const QString &relativePath);
    static QCoro::Task<std::optional<QString>> callReadFile(QString projectRoot, QString relativePath);
    static QCoro::Task<bool> callWriteFile(QString content, QString projectRoot, QString relativePath,
                                           bool allowCreate);
    static QList<AnalyzerDiagnosticModel> callScanPlaceholders(const QString &projectRoot);
    static std::optional<QString> callResolveProjectRelativePath(const QString &path,
                                                                 const std::optional<QString> &projectRoot,
                                                                 const QStringList &knownPaths = {});
};

} // namespace orvane
