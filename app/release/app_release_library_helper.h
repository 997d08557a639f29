#pragma once

#include "app/release/app_release_library_artifact_model.h"

#include <QString>

namespace orvane {

// The path rules and labels of the release library.
class AppReleaseLibraryHelper {
public:
    // AppReleases/library/<platform>/<id>/<base name of the file>.
    static QString storagePath(const QString &artifactId, const QString &fileName, const QString &platform);
    // Staging or library: a path a release may be published from.
    static bool isAllowedInstallerSourcePath(const QString &path);
    // Library only: a path that may be deleted.
    static bool isLibraryInstallerPath(const QString &path);
    // "1.4.2 · 94.0 MB · In library · Built on Linux".
    static QString selectionLabel(const AppReleaseLibraryArtifactModel &artifact);
    // "1023 B", "2 KB", "1.0 MB".
    static QString formatSize(qint64 bytes);
    // How the kind of computer that built an archive is named.
    static QString hostLabelText(const QString &hostLabel);
    // What users read for a platform word: "macOS" or "Linux".
    static QString platformName(bool forMac);
    // The file name without any folder part.
    static QString baseName(const QString &fileName);
};

} // namespace orvane
