/*
 * Gives the toolchain its view of the open project, the IDE session, the debugger and the source
 * analyzer. Simple questions are read from the controllers at the moment of the call, so an answer
 * is a snapshot that can be outdated after the next await. Only the source analysis runs on an
 * object created here instead of a shared controller.
 */
#include "app/shell/feature_toolchain_ports.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/ide/controller_debug.h"
#include "app/ide/find/orvane_source_analyzer.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/project/controller_project.h"
#include "app/shell/not_there_yet.h"

namespace orvane {

std::optional<ToolchainOpenProject> FeatureToolchainIdePort::openProject()
{
    const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
    if (!project)
        return std::nullopt;
    // Copies the fields out of the controller's project, so the result stays valid after another
    // project opens. A project without a local disk path gets an empty string.
    return ToolchainOpenProject{project->uid, project->name, project->localDiskPath.value_or(QString()), project->typeId};
}

std::optional<QString> FeatureToolchainIdePort::ideProjectRoot()
{
    return appContainer().read<ControllerIdeSession>().projectRoot();
}

QStringList FeatureToolchainIdePort::unsavedPaths()
{
    QStringList paths = appContainer().read<ControllerIdeSession>().dirtyPaths().values();
    // Sorting makes the order repeatable whatever order the dirty paths come in. The comparison is
    // case-sensitive, so "B.txt" comes before "a.txt".
    paths.sort();
    return paths;
}

bool FeatureToolchainIdePort::hasPendingDiskSaves()
{
    return appContainer().read<ControllerIdeSession>().hasPendingDiskSaves();
}

void FeatureToolchainIdePort::setWrittenFileHook(std::function<void(const QString &)> hook)
{
    appContainer().read<ControllerIdeSession>().setOnPathWrittenToDisk(std::move(hook));
}

QCoro::Task<void> FeatureToolchainIdePort::stopDebug()
{
    QCoro::Task<void> stopping = appContainer().read<ControllerDebug>().stopDebug();
    co_await std::move(stopping);
}

QCoro::Task<QList<CodeIssue>> FeatureToolchainIdePort::analyzeSource(QString path, QString text)
{
    // The analyzer lives in this coroutine's frame and therefore outlasts the await below.
    const OrvaneSourceAnalyzer analyzer;
    QCoro::Task<QList<CodeIssue>> analyzing = analyzer.analyze(std::move(path), std::move(text));
    const QList<CodeIssue> issues = co_await std::move(analyzing);
    co_return issues;
}

} // namespace orvane
