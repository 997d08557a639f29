/*
 * Looks up, stores and compares a project's remembered tabs. Both the lookup and the comparison
 * rely on each path having at most one viewport.
 */
#include "app/ide/session/ide_open_editor_files_snapshot.h"

namespace orvane {

std::optional<IdeEditorViewport> IdeOpenEditorFilesSnapshot::viewportFor(const QString &path) const
{
    for (const auto &[key, viewport] : viewports) {
        if (key == path)
            return viewport;
    }
    return std::nullopt;
}

QVariantMap IdeOpenEditorFilesSnapshot::toMap() const
{
    QVariantMap stored;
    for (const auto &[path, viewport] : viewports)
        stored.insert(path, viewport.toMap());
    return {{QStringLiteral("openFilePaths"), openFilePaths},
            {QStringLiteral("selectedFilePath"), selectedFilePath ? QVariant(*selectedFilePath) : QVariant()},
            {QStringLiteral("viewports"), stored}};
}

bool operator==(const IdeOpenEditorFilesSnapshot &a, const IdeOpenEditorFilesSnapshot &b)
{
    if (a.selectedFilePath != b.selectedFilePath || a.openFilePaths != b.openFilePaths ||
        a.viewports.size() != b.viewports.size())
        return false;
    // Checking one direction is enough: the sizes are equal and paths do not repeat, so a path
    // only b has leaves one of a's unmatched, and an empty lookup never equals a viewport.
    for (const auto &[path, viewport] : a.viewports) {
        if (b.viewportFor(path) != viewport)
            return false;
    }
    return true;
}

} // namespace orvane
