#pragma once

#include "app/ide/session/ide_open_editor_files_snapshot.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

namespace orvane {

// Reading and writing a project's remembered tabs in the local key-value
// store, and cleaning them on the way in and out.
class IdeOpenEditorFilesRestoreHelper {
public:
    using ExistsCheck = std::function<bool(const QString &path)>;

    static QString storageKey(const QString &projectId);
    // Forward slashes; no empty, chat-diagram or repeated tab; a selection
    // that is not a tab becomes the last tab.
    static IdeOpenEditorFilesSnapshot persistableSnapshot(const QStringList &paths,
                                                          const std::optional<QString> &selectedPath,
                                                          const IdeOpenEditorFilesSnapshot::Viewports &viewports);
    // The persistable form with only the files that still exist; a
    // selection that is gone becomes the first remaining tab.
    static IdeOpenEditorFilesSnapshot sanitize(const ExistsCheck &absoluteExists, const ExistsCheck &relativeExists,
                                               const IdeOpenEditorFilesSnapshot &input);
    static bool existsOnDisk(const ExistsCheck &absoluteExists, const QString &path,
                             const ExistsCheck &relativeExists);

    // Skipped when the store is not ready or the same snapshot was last
    // written or read for the project.
    static void write(const QString &projectId, const IdeOpenEditorFilesSnapshot &snapshot);
    static IdeOpenEditorFilesSnapshot read(const QString &projectId);
    static IdeOpenEditorFilesSnapshot decode(const QVariant &stored);
    static void forget(const QString &projectId);

private:
    static QHash<QString, IdeOpenEditorFilesSnapshot> &lastWritten();
};

} // namespace orvane
