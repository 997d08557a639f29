/*
 * Gives file diffs access to project files through the ProjectFiles port of the app container.
 * Reading and the existence check first require a non-blank root and a path that isConfined
 * accepts; a refused path looks the same as a file that isn't there.
 */
#include "app/ai/model/ai_file_diff_project_files.h"

#include "app/core/app_container.h"
#include "app/core/path_confinement.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_files.h"

#include <QDir>

namespace orvane {

bool AiFileDiffProjectFiles::isConfined(const QString &projectRoot, const QString &relativePath)
{
    QString path = relativePath;
    // Backslashes are converted before the checks, so "..\x" is judged as "../x".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.trimmed().isEmpty() || path.contains(QChar(0)))
        return false;
    if (CloudWorkspaceHelper::isVirtualRoot(projectRoot)) {
        // The cloud cache is keyed by relative path: only the lexical rules
        // apply.
        if (path.startsWith(QLatin1Char('/')) || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
            return false;
        // Cleaning folds inner steps first: "a/../b" becomes "b" and passes, "a/../../b" becomes
        // "../b" and is refused. Testing for "../" with its slash lets a name such as "..notes"
        // through.
        const QString cleaned = QDir::cleanPath(path);
        return cleaned != QLatin1String("..") && !cleaned.startsWith(QLatin1String("../"));
    }
    return PathConfinement::resolveRelative(projectRoot, path).has_value();
}

std::optional<QString> AiFileDiffProjectFiles::readFileSync(const QString &projectRoot, const QString &relativePath)
{
    if (projectRoot.trimmed().isEmpty() || !isConfined(projectRoot, relativePath))
        return std::nullopt;
    return appContainer().port<ProjectFiles>().readFileSync(projectRoot, relativePath);
}

bool AiFileDiffProjectFiles::fileExists(const QString &projectRoot, const QString &relativePath)
{
    if (projectRoot.trimmed().isEmpty() || !isConfined(projectRoot, relativePath))
        return false;
    return appContainer().port<ProjectFiles>().fileExists(projectRoot, relativePath);
}

std::optional<QString> AiFileDiffProjectFiles::resolveProjectRelativePath(const QString &path,
                                                                          const std::optional<QString> &projectRoot)
{
    return appContainer().port<ProjectFiles>().resolveProjectRelativePath(path, projectRoot, {});
}

} // namespace orvane
