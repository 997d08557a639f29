#pragma once

#include "app/ide/session/ide_editor_viewport.h"
#include "app/ide/session/ide_open_editor_files_snapshot.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvane {

// Where each open file's editor stood, kept for the process so that a tab
// switch or a reopened project shows the same place. Paths are normalised
// (forward slashes); empty paths are ignored.
class IdeEditorViewportHelper {
public:
    static IdeEditorViewportHelper &instance();

    void save(const QString &path, const IdeEditorViewport &viewport);
    std::optional<IdeEditorViewport> viewportForPath(const QString &path) const;
    IdeOpenEditorFilesSnapshot::Viewports snapshotForPaths(const QStringList &paths) const;
    void restoreAll(const IdeOpenEditorFilesSnapshot::Viewports &viewports);
    // A viewport already under the new key wins over a moved one.
    void remapPaths(const std::function<QString(const QString &)> &resolver);
    void discardAll();
    void discardPath(const QString &path);

    // The mounted editor stores its current viewport through this. The
    // answer identifies the binding: an editor that goes unbinds only its own,
    // not one a newer editor made meanwhile.
    int bindMountedCapture(std::function<void()> capture);
    void unbindMountedCapture(int binding);
    void captureMounted();

private:
    QHash<QString, IdeEditorViewport> m_viewports;
    std::function<void()> m_capture;
    int m_captureBinding = 0;
};

} // namespace orvane
