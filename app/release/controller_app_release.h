#pragma once

#include "app/release/app_release_build_helper.h"
#include "app/release/app_release_library_artifact_model.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// The outcome of a build: `error` alone (nothing built), or `installerPath`
// with either `artifact` (kept in the library) or `warning` (built, not kept).
struct AppReleaseBuildResult {
    std::optional<AppReleaseLibraryArtifactModel> artifact;
    std::optional<QString> error;
    std::optional<QString> installerPath;
    std::optional<QString> warning;
};

struct AppReleaseLibraryListing {
    QList<AppReleaseLibraryArtifactModel> artifacts;
    std::optional<QString> error;
};

// Who is asking, as far as the release tool cares.
struct AppReleaseCaller {
    QString uid;
    QString displayName;
    bool isStaff = false; // admin or super admin
};

// The staff release tool's service: builds release archives into the cloud
// library, lists, exports and deletes library entries, and publishes a
// release. Every operation ends with a result (a sentence for the user when
// something failed) and never throws.
//
// The staff check here only shapes the interface: the document store's rules
// and the back end's publishAppRelease must refuse non-staff callers
// themselves.
//
// Every archive travels with its detached signature beside it (same path
// plus ".sig"): uploaded with it, deleted with it.
class ControllerAppRelease {
public:
    static inline const QString notStaffMessage = QStringLiteral("Only admin accounts can publish app releases.");
    static inline const QString macWord = QStringLiteral("mac");
    static inline const QString windowsWord = QStringLiteral("windows");
    static inline const QString macExtension = QStringLiteral(".dmg");
    static inline const QString windowsExtension = QStringLiteral(".tar.gz");
    static inline const QString macContentType = QStringLiteral("application/x-apple-diskimage");
    static inline const QString windowsContentType = QStringLiteral("application/gzip");
    static inline const QString signatureContentType = QStringLiteral("text/plain");
    static constexpr int maxVersionLabelLength = 31;
    static constexpr int maxDisplayNameLength = 79;
    static constexpr int libraryListLimit = 80;

    // What the controller reaches outside itself. Empty members use the
    // program's own services; tests put fakes in.
    struct Backend {
        std::function<std::optional<AppReleaseCaller>()> caller;
        std::function<QCoro::Task<std::optional<QString>>(QString localFile, QString contentType,
                                                          QString storagePath, qint64 timeoutMs)>
            uploadFile;
        std::function<std::optional<QString>()> lastUploadError;
        std::function<QCoro::Task<bool>(QString localFile, QString storagePath)> downloadToFile;
        std::function<QCoro::Task<void>(QString storagePath)> deleteFile;
        std::function<QCoro::Task<std::optional<QVariantMap>>(QString version, QString title, QString body,
                                                              std::optional<QString> macStoragePath,
                                                              std::optional<QString> windowsStoragePath)>
            publish;
        std::function<QCoro::Task<void>()> refreshConfig;
        std::function<QCoro::Task<QString>(AppReleaseProgress progress, QString repoPath)> buildLinux;
        std::function<QCoro::Task<QString>(AppReleaseProgress progress)> buildMac;
        std::function<QString()> newId;
    };

    ControllerAppRelease() = default;
    void setBackend(Backend backend) { m_backend = std::move(backend); }

    QCoro::Task<std::optional<QString>> publishRelease(QString changelogBody, QString changelogTitle, QString version,
                                                       std::optional<AppReleaseLibraryArtifactModel> macArtifact,
                                                       std::optional<QString> macLocalPath,
                                                       std::optional<AppReleaseLibraryArtifactModel> windowsArtifact,
                                                       std::optional<QString> windowsLocalPath,
                                                       AppReleaseProgress progress);
    QCoro::Task<AppReleaseBuildResult> generateWindowsInstaller(AppReleaseProgress progress, QString repoPath,
                                                                QString version);
    QCoro::Task<AppReleaseBuildResult> generateMacInstaller(AppReleaseProgress progress, QString repoPath,
                                                            QString version);
    QCoro::Task<AppReleaseLibraryListing> listLibraryArtifacts(bool forMac);
    QCoro::Task<std::optional<QString>> deleteLibraryArtifact(AppReleaseLibraryArtifactModel artifact);
    QCoro::Task<std::optional<QString>> exportInstaller(std::optional<AppReleaseLibraryArtifactModel> artifact,
                                                        QString destination,
                                                        std::optional<QString> localPath = std::nullopt);

    // "unknown" when blank; at most 31 characters.
    static QString versionLabel(const QString &version);
    // "Admin" when blank; at most 79 characters.
    static QString displayNameLabel(const QString &displayName);

private:
    struct LibraryUpload {
        std::optional<AppReleaseLibraryArtifactModel> artifact;
        std::optional<QString> failure;
    };

    std::optional<AppReleaseCaller> _caller() const;
    bool _isStaff() const;
    static std::optional<QString> _libraryStoragePath(const std::optional<AppReleaseLibraryArtifactModel> &artifact);
    QCoro::Task<std::optional<QString>> _uploadWithSignature(QString localFile, QString contentType,
                                                             QString storagePath);
    QCoro::Task<std::optional<QString>> _uploadStagingInstaller(QString extension, QString localPath, QString word,
                                                                QString contentType);
    QCoro::Task<AppReleaseBuildResult> _generateAndStoreInstaller(bool forMac, AppReleaseProgress progress,
                                                                  QString repoPath, QString version);
    QCoro::Task<LibraryUpload> _uploadLibraryInstaller(bool forMac, QString installerPath, QString version);
    QCoro::Task<std::optional<QString>> _exportInstallerBody(std::optional<AppReleaseLibraryArtifactModel> artifact,
                                                             QString destination, std::optional<QString> localPath);
    QString _newId() const;

    Backend m_backend;
};

} // namespace orvane
