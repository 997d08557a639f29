#pragma once

#include "app/ide/session/ide_editor_viewport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace orvane {

// The open tabs of a project as they are remembered between runs.
struct IdeOpenEditorFilesSnapshot {
    using Viewports = QList<std::pair<QString, IdeEditorViewport>>;

    QStringList openFilePaths;
    std::optional<QString> selectedFilePath;
    // In tab order; at most one entry per path.
    Viewports viewports;

    std::optional<IdeEditorViewport> viewportFor(const QString &path) const;
    // "openFilePaths", "selectedFilePath" (null when none), "viewports".
    QVariantMap toMap() const;

    // The viewports compare as maps: their order does not matter.
    friend bool operator==(const IdeOpenEditorFilesSnapshot &a, const IdeOpenEditorFilesSnapshot &b);
};

} // namespace orvane
