#include "app/project/project_composer_hooks.h"

#include "app/project/project_source_placeholder_helper.h"
#include "app/project/project_workspace_helper.h"

namespace orvane {

AiComposerProjectHooks projectComposerHooks()
{
    AiComposerProjectHooks hooks;
    hooks.readFileSync = &ProjectWorkspaceHelper::readFileSync;
    hooks.readFile = [](QString root, QString path) {
        return ProjectWorkspaceHelper::readFile(std::move(root), std::move(path));
    };
    hooks.writeFile = [](QString content, QString root, QString path, bool allowCreate) {
        return ProjectWorkspaceHelper::writeFile(std::move(content), std::move(root), std::move(path), allowCreate);
    };
    hooks.scanPlaceholders = &ProjectSourcePlaceholderHelper::scan;
    hooks.resolveProjectRelativePath = [](const QString &path, const std::optional<QString> &root,
                                          const QStringList &knownPaths) {
        return ProjectWorkspaceHelper::resolveProjectRelativePath(path, root, knownPaths);
    };
    return hooks;
}

} // namespace orvane
