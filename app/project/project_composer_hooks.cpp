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
    return hooks;
}

} // namespace orvane
