/*
 * Builds installers, stores them in a cloud library, and publishes, lists, exports and deletes
 * them. These operations begin with a staff check, and then use a function from m_backend where
 * one is set, or the shared service otherwise. A generated installer goes from build to archive
 * upload, signature upload and finally a Firestore record; publishing takes such a library path or
 * first uploads a local file to staging. Mind the two meanings of an empty optional: for publish,
 * delete and export it means success, for the upload helpers it means failure.
 */
#include "app/release/controller_app_release.h"

#include "app/account/controller_account.h"
#include "app/account/user_role.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/controller_config.h"
#include "app/release/app_release_library_helper.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <cstdio>

namespace orvane {

namespace {

// Stands in when an upload attempt throws, or when it ends without a reason of its own.
const QString kGenericUploadWarning = QStringLiteral("Installer built, but the library upload failed. Try Generate again.");

// None means nobody is signed in. A user without provider data still yields a caller whose role
// counts for the staff check, but the uid isn't filled in, and _uploadLibraryInstaller refuses a
// blank uid.
std::optional<AppReleaseCaller> releaseCallerFromAccount()
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    if (!user)
        return std::nullopt;
    AppReleaseCaller caller;
    if (user->userProvider) {
        caller.uid = user->userProvider->uid;
        caller.displayName = user->userProvider->displayName;
    }
    caller.isStaff = user->userRole == UserRole::admin || user->userRole == UserRole::superAdmin;
    return caller;
}

// Lets callers pass an empty progress callback; calling one directly would be an error.
void releaseReport(const AppReleaseProgress &progress, double fraction, const QString &detail)
{
    if (progress)
        progress(fraction, detail);
}

// Moves `from` over `to` in one step (same folder), so the target is either
// the old file or the complete new one.
bool releaseReplaceFile(const QString &from, const QString &to)
{
    // QFile::rename refuses a target that already exists, whereas the POSIX rename replaces it.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A name beside `destination` that nothing else uses; empty on failure.
QString releaseTemporaryBeside(const QString &destination)
{
    QTemporaryFile file(destination + QStringLiteral(".partial-XXXXXX"));
    // Without this the file would vanish with the local object and free its name. It stays behind
    // empty instead, so the caller has to rename or remove it. Lying in the destination's folder,
    // it can later be renamed into place without crossing file systems.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

} // namespace

// Trims before cutting, so surrounding spaces don't use up the allowed length. A blank version
// becomes "unknown", which gives a library record something to show.
QString ControllerAppRelease::versionLabel(const QString &version)
{
    const QString label = version.trimmed();
    if (label.isEmpty())
        return QStringLiteral("unknown");
    return label.left(maxVersionLabelLength);
}

QString ControllerAppRelease::displayNameLabel(const QString &displayName)
{
    const QString label = displayName.trimmed();
    // The same default that the model uses for a record without a builder name.
    if (label.isEmpty())
        return QStringLiteral("Admin");
    return label.left(maxDisplayNameLength);
}

std::optional<AppReleaseCaller> ControllerAppRelease::_caller() const
{
    // A caller function that is set replaces the account lookup completely, even when it returns
    // none. The lookup runs anew on each call, so a sign-out during a long build is noticed at the
    // next check.
    return m_backend.caller ? m_backend.caller() : releaseCallerFromAccount();
}

bool ControllerAppRelease::_isStaff() const
{
    const std::optional<AppReleaseCaller> caller = _caller();
    return caller && caller->isStaff;
}

QString ControllerAppRelease::_newId() const
{
    // The id becomes a folder name in storage paths and a document id, hence the form without
    // braces.
    return m_backend.newId ? m_backend.newId() : QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// None isn't an error by itself: publishRelease then turns to the local file, and the export
// reports that there is nothing to download. Staging paths pass as well as library paths.
std::optional<QString>
ControllerAppRelease::_libraryStoragePath(const std::optional<AppReleaseLibraryArtifactModel> &artifact)
{
    if (!artifact)
        return std::nullopt;
    const QString path = artifact->storagePath.trimmed();
    if (!AppReleaseLibraryHelper::isAllowedInstallerSourcePath(path))
        return std::nullopt;
    return path;
}

// Uploads the archive and then its signature, which is expected beside the local file under the
// same name plus the suffix. The result is present only when both uploads succeed. The parameters
// are taken by value because the coroutine suspends, and references to a caller's temporaries
// could dangle by the time it resumes.
QCoro::Task<std::optional<QString>> ControllerAppRelease::_uploadWithSignature(QString localFile, QString contentType,
                                                                               QString storagePath)
{
    // The limit is handed to each upload separately, so it doesn't bound the two together.
    const qint64 limit = AppConstant::releaseInstallerUploadTimeout.count();
    QCoro::Task<std::optional<QString>> archiveUpload =
        m_backend.uploadFile ? m_backend.uploadFile(localFile, contentType, storagePath, limit)
                             : CRUDFirebaseStorage::instance().uploadFile(localFile, contentType, storagePath, limit);
    const std::optional<QString> uploaded = co_await std::move(archiveUpload);
    if (!uploaded)
        co_return std::nullopt;
    const QString signatureFile = localFile + AppReleaseBuildHelper::signatureSuffix;
    const QString signaturePath = storagePath + AppReleaseBuildHelper::signatureSuffix;
    const QString signatureType = signatureContentType;
    QCoro::Task<std::optional<QString>> signatureUpload =
        m_backend.uploadFile ? m_backend.uploadFile(signatureFile, signatureType, signaturePath, limit)
                             : CRUDFirebaseStorage::instance().uploadFile(signatureFile, signatureType, signaturePath,
                                                                          limit);
    const std::optional<QString> signed_ = co_await std::move(signatureUpload);
    if (!signed_)
        co_return std::nullopt;
    co_return uploaded;
}

QCoro::Task<std::optional<QString>> ControllerAppRelease::_uploadStagingInstaller(QString extension, QString localPath,
                                                                                  QString word, QString contentType)
{
    // A missing file or a folder ends here with none, which publishRelease reports as a failed
    // upload for that platform.
    if (!QFileInfo(localPath).isFile())
        co_return std::nullopt;
    // A new id for each upload gives each staged file its own folder, so publishing again doesn't
    // overwrite an earlier upload.
    const QString objectPath = AppConstant::releaseStagingPrefix + u'/' + _newId() + u'/' + word + extension;
    QCoro::Task<std::optional<QString>> uploading = _uploadWithSignature(localPath, contentType, objectPath);
    const std::optional<QString> uploaded = co_await std::move(uploading);
    if (!uploaded)
        co_return std::nullopt;
    // The upload's reply is only tested for presence; what the publish call needs is the object
    // path.
    co_return objectPath;
}

QCoro::Task<std::optional<QString>>
ControllerAppRelease::publishRelease(QString changelogBody, QString changelogTitle, QString version,
                                     std::optional<AppReleaseLibraryArtifactModel> macArtifact,
                                     std::optional<QString> macLocalPath,
                                     std::optional<AppReleaseLibraryArtifactModel> windowsArtifact,
                                     std::optional<QString> windowsLocalPath, AppReleaseProgress progress)
{
    if (!_isStaff())
        co_return notStaffMessage;
    // The texts are checked before any upload starts, so a blank title costs the user no waiting
    // time.
    const QString trimmedVersion = version.trimmed();
    const QString title = changelogTitle.trimmed();
    const QString body = changelogBody.trimmed();
    if (trimmedVersion.isEmpty())
        co_return QStringLiteral("Version is required.");
    if (title.isEmpty())
        co_return QStringLiteral("Changelog title is required.");
    if (body.isEmpty())
        co_return QStringLiteral("Changelog body is required.");

    // Both handlers below fill this in, so they share one log line and one return after the try
    // block.
    QString failureMessage;
    try {
        // A usable library artifact takes precedence: the local file of a platform is uploaded
        // only when this gives no path for it.
        std::optional<QString> macPath = _libraryStoragePath(macArtifact);
        std::optional<QString> windowsPath = _libraryStoragePath(windowsArtifact);
        const QString macLocal = macLocalPath.value_or(QString()).trimmed();
        if (!macPath && !macLocal.isEmpty()) {
            releaseReport(progress, 0.1, QStringLiteral("Uploading macOS installer…"));
            QCoro::Task<std::optional<QString>> uploading =
                _uploadStagingInstaller(macExtension, macLocal, macWord, macContentType);
            macPath = co_await std::move(uploading);
            if (!macPath)
                co_return QStringLiteral("macOS installer upload failed.");
        }
        const QString windowsLocal = windowsLocalPath.value_or(QString()).trimmed();
        if (!windowsPath && !windowsLocal.isEmpty()) {
            releaseReport(progress, 0.35, QStringLiteral("Uploading Linux installer…"));
            QCoro::Task<std::optional<QString>> uploading =
                _uploadStagingInstaller(windowsExtension, windowsLocal, windowsWord, windowsContentType);
            windowsPath = co_await std::move(uploading);
            // One failed upload ends the whole publish, even when the macOS installer is ready, so
            // a release doesn't go out with a chosen platform silently left out.
            if (!windowsPath)
                co_return QStringLiteral("Linux installer upload failed.");
        }
        // One platform is enough. This test has to follow the uploads, because a local file gets
        // its path only there.
        if (!macPath && !windowsPath)
            co_return QStringLiteral("Choose a macOS or Linux installer from the library.");

        releaseReport(progress, 0.7, QStringLiteral("Publishing release…"));
        QCoro::Task<std::optional<QVariantMap>> publishing =
            m_backend.publish
                ? m_backend.publish(trimmedVersion, title, body, macPath, windowsPath)
                : Services::instance().publishAppRelease(trimmedVersion, title, body, macPath, windowsPath);
        const std::optional<QVariantMap> reply = co_await std::move(publishing);
        // An absent reply counts as a failed call; the contents of a present one aren't looked at.
        if (!reply)
            co_return QStringLiteral("Could not publish release. Check your connection and try again.");

        releaseReport(progress, 0.95, QStringLiteral("Refreshing app config…"));
        QCoro::Task<void> refreshing =
            m_backend.refreshConfig ? m_backend.refreshConfig() : appContainer().read<ControllerConfig>().initConfig();
        // Completion is reported only after the refresh has finished.
        co_await std::move(refreshing);
        releaseReport(progress, 1.0, QStringLiteral("Release published."));
        co_return std::nullopt;
    } catch (const OrvaneCallableException &error) {
        // The service's own message is shown to the user when it has one; a blank message would
        // otherwise look like an empty error.
        failureMessage = error.message().trimmed().isEmpty() ? QStringLiteral("Release publish failed.")
                                                             : error.message();
    } catch (...) {
        failureMessage = errorText(std::current_exception());
    }
    log(QStringLiteral("ControllerAppRelease.publishRelease: ") + failureMessage);
    co_return failureMessage;
}

// The shared routine treats false as the Linux build and needs repoPath for the build itself.
QCoro::Task<AppReleaseBuildResult> ControllerAppRelease::generateWindowsInstaller(AppReleaseProgress progress,
                                                                                  QString repoPath, QString version)
{
    QCoro::Task<AppReleaseBuildResult> building = _generateAndStoreInstaller(false, progress, repoPath, version);
    co_return co_await std::move(building);
}

// The macOS build isn't given repoPath; here the path serves only to look up the version when none
// was passed.
QCoro::Task<AppReleaseBuildResult> ControllerAppRelease::generateMacInstaller(AppReleaseProgress progress,
                                                                              QString repoPath, QString version)
{
    QCoro::Task<AppReleaseBuildResult> building = _generateAndStoreInstaller(true, progress, repoPath, version);
    co_return co_await std::move(building);
}

// The result has three forms. A refused caller or failed build sets only the error; a stored
// installer sets the artifact and the local path; a build whose upload failed sets the local path
// and a warning. Callers should therefore not take a missing error to mean that the library has
// the file.
QCoro::Task<AppReleaseBuildResult> ControllerAppRelease::_generateAndStoreInstaller(bool forMac,
                                                                                    AppReleaseProgress progress,
                                                                                    QString repoPath, QString version)
{
    AppReleaseBuildResult result;
    if (!_isStaff()) {
        result.error = notStaffMessage;
        co_return result;
    }
    QString installerPath;
    QString label;
    std::exception_ptr buildFailure;
    try {
        label = version.trimmed();
        // This lies inside the try block, so an exception while reading the version is reported
        // like a build failure.
        if (label.isEmpty())
            label = AppReleaseBuildHelper::readVersionFromPubspec(repoPath).value_or(QStringLiteral("unknown"));
        // The build fills the first 82 % of the bar.
        AppReleaseProgress scaled = [progress](double fraction, const QString &detail) {
            // A build at 0.5 shows as 0.41 and a finished one as 0.82, just below the 0.86
            // reported when the upload starts. The lambda holds its own copy of the callback.
            releaseReport(progress, fraction * 0.82, detail);
        };
        QCoro::Task<QString> building =
            forMac ? (m_backend.buildMac ? m_backend.buildMac(scaled) : AppReleaseBuildHelper::generateMacInstaller(scaled))
                   : (m_backend.buildLinux ? m_backend.buildLinux(scaled, repoPath)
                                           : AppReleaseBuildHelper::generateWindowsInstaller(scaled, repoPath));
        installerPath = co_await std::move(building);
    } catch (...) {
        buildFailure = std::current_exception();
    }
    if (buildFailure) {
        const QString text = errorText(buildFailure);
        log(QStringLiteral("ControllerAppRelease._generateAndStoreInstaller: ") + text);
        result.error = text;
        co_return result;
    }

    releaseReport(progress, 0.86, QStringLiteral("Uploading to installer library…"));
    std::optional<QString> lastFailure;
    // Only the upload is repeated, not the build. Each attempt draws a new id, so the second one
    // writes to a different object path and document than the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1)
            releaseReport(progress, 0.88, QStringLiteral("Retrying library upload…"));
        LibraryUpload upload;
        // An exception counts as a failed attempt. If it left this loop, the retry would be
        // skipped and the caller wouldn't learn the path of the finished installer.
        try {
            QCoro::Task<LibraryUpload> uploading = _uploadLibraryInstaller(forMac, installerPath, label);
            upload = co_await std::move(uploading);
        } catch (...) {
            log(QStringLiteral("ControllerAppRelease._generateAndStoreInstaller upload: ") +
                errorText(std::current_exception()));
            upload.failure = kGenericUploadWarning;
        }
        if (upload.artifact) {
            releaseReport(progress, 1.0, QStringLiteral("Saved to installer library."));
            result.artifact = upload.artifact;
            result.installerPath = installerPath;
            co_return result;
        }
        // The second attempt overwrites the first one's reason, so the warning tells the latest
        // cause.
        lastFailure = upload.failure;
    }
    // The build did succeed, so the path is returned along with a warning and the local file stays
    // usable, for example for an export.
    result.installerPath = installerPath;
    result.warning = lastFailure.value_or(kGenericUploadWarning);
    co_return result;
}

// Sets either the artifact or a failure text, never both. The Firestore record is written last, so
// the list doesn't name an installer whose upload failed.
QCoro::Task<ControllerAppRelease::LibraryUpload>
ControllerAppRelease::_uploadLibraryInstaller(bool forMac, QString installerPath, QString version)
{
    LibraryUpload outcome;
    const QFileInfo installer(installerPath);
    if (!installer.isFile()) {
        outcome.failure =
            QStringLiteral("Installer built, but the setup file was missing before upload. Try Generate again.");
        co_return outcome;
    }
    // Asked again here because the build may have taken long since the staff check, and because
    // the record needs a uid to name its builder.
    const std::optional<AppReleaseCaller> caller = _caller();
    if (!caller || caller->uid.trimmed().isEmpty()) {
        outcome.failure = QStringLiteral("Installer built, but you need to be signed in to save it to the library. "
                                         "Sign in and try Generate again.");
        co_return outcome;
    }
    // One id ties the two stores together: it is the folder in the storage path and the name of
    // the Firestore document.
    const QString id = _newId();
    const QString word = forMac ? macWord : windowsWord;
    const QString fileName = installer.fileName();
    const QString objectPath = AppReleaseLibraryHelper::storagePath(id, fileName, word);
    // Size and time are taken once before the upload, so builtAt is the moment the upload was
    // prepared, not the moment it finished.
    const qint64 size = installer.size();
    const QDateTime builtAt = Clock::instance().now();
    log(QStringLiteral("ControllerAppRelease._uploadLibraryInstaller: ") + fileName + u' ' +
        AppReleaseLibraryHelper::formatSize(size) + QStringLiteral(" → ") + objectPath);

    const QString contentType = forMac ? macContentType : windowsContentType;
    QCoro::Task<std::optional<QString>> uploading = _uploadWithSignature(installerPath, contentType, objectPath);
    const std::optional<QString> uploaded = co_await std::move(uploading);
    if (!uploaded) {
        log(QStringLiteral("ControllerAppRelease._uploadLibraryInstaller: storage upload failed"));
        const QString storeText = (m_backend.lastUploadError ? m_backend.lastUploadError()
                                                             : CRUDFirebaseStorage::instance().lastUploadError)
                                      .value_or(QString())
                                      .trimmed();
        // A reason from the store takes the place of the advice to try again; blank text counts as
        // no reason.
        outcome.failure = QStringLiteral("Installer built, but uploading it to the library failed. ") +
                          (storeText.isEmpty() ? QStringLiteral("Try Generate again.") : storeText);
        co_return outcome;
    }

    AppReleaseLibraryArtifactModel artifact;
    artifact.artifactId = id;
    // This must be the same word that listLibraryArtifacts filters on, or the record wouldn't turn
    // up in the list.
    artifact.platform = word;
    // The labels are trimmed and shortened for the record only; publishRelease sends the version
    // trimmed but uncut.
    artifact.version = versionLabel(version);
    artifact.fileName = fileName;
    artifact.storagePath = objectPath;
    artifact.sizeBytes = size;
    artifact.builtAt = builtAt;
    artifact.builtByUid = caller->uid.trimmed();
    artifact.builtByDisplayName = displayNameLabel(caller->displayName);
    // Written for both platforms, so selectionLabel ends in "Built on Linux" for either.
    artifact.hostLabel = QStringLiteral("linux");
    const QString libraryPath = AppConstant::releaseLibraryPath;
    const QVariantMap document = artifact.toMap();
    // The id goes in as a separate argument because toMap doesn't contain it.
    QCoro::Task<std::optional<QString>> writing = CRUDFirestore::instance().setDocument(libraryPath, document, id);
    const std::optional<QString> written = co_await std::move(writing);
    if (!written) {
        log(QStringLiteral("ControllerAppRelease._uploadLibraryInstaller: Firestore save failed"));
        outcome.failure =
            QStringLiteral("Installer uploaded, but saving it in the library list failed. Try Generate again.");
        co_return outcome;
    }
    // Returns the model built here, so the caller can show the new entry without reading it back.
    outcome.artifact = artifact;
    co_return outcome;
}

// Lists the newest installers of one platform, up to libraryListLimit. An empty list without an
// error means that the library has none for that platform.
QCoro::Task<AppReleaseLibraryListing> ControllerAppRelease::listLibraryArtifacts(bool forMac)
{
    AppReleaseLibraryListing listing;
    if (!_isStaff()) {
        listing.error = notStaffMessage;
        co_return listing;
    }
    DocumentsQueryOptions options;
    // Firestore leaves out documents that lack the sort field, so a record without "builtAt" isn't
    // listed. Filtering on one field while sorting on another also needs a composite index there.
    options.orderByField = QStringLiteral("builtAt");
    options.isDescending = true;
    options.limit = libraryListLimit;
    const QVariant platform = forMac ? macWord : windowsWord;
    const QString libraryPath = AppConstant::releaseLibraryPath;
    const QString field = QStringLiteral("platform");
    QCoro::Task<std::optional<QList<QVariantMap>>> querying =
        CRUDFirestore::instance().getDocumentsWhere(libraryPath, field, platform, options);
    const std::optional<QList<QVariantMap>> docs = co_await std::move(querying);
    // None stands for a failed query, as opposed to a query that found nothing.
    if (!docs) {
        listing.error = QStringLiteral("Could not load installer library.");
        co_return listing;
    }
    // fromMap takes the id from "uid" in each map; deleteLibraryArtifact later depends on it.
    for (const QVariantMap &doc : *docs)
        listing.artifacts.append(AppReleaseLibraryArtifactModel::fromMap(doc));
    co_return listing;
}

// Checks the id and the path before touching either store, so a record with a bad path is refused
// whole and stays in the list.
QCoro::Task<std::optional<QString>> ControllerAppRelease::deleteLibraryArtifact(AppReleaseLibraryArtifactModel artifact)
{
    if (!_isStaff())
        co_return notStaffMessage;
    QString failureText;
    try {
        const QString id = artifact.artifactId.trimmed();
        if (id.isEmpty())
            co_return QStringLiteral("Could not delete installer: missing library id.");
        const QString path = artifact.storagePath.trimmed();
        // Only library paths may be deleted. A staging path, which publishing and exporting
        // accept, is refused here.
        if (path.isEmpty() || !AppReleaseLibraryHelper::isLibraryInstallerPath(path))
            co_return QStringLiteral("Could not delete installer: invalid library path.");
        const QString libraryPath = AppConstant::releaseLibraryPath;
        // The record goes first: if a later file deletion fails, the list no longer offers an
        // installer that may be partly gone.
        QCoro::Task<bool> removing = CRUDFirestore::instance().deleteDocument(libraryPath, id);
        const bool removed = co_await std::move(removing);
        if (!removed)
            co_return QStringLiteral("Could not remove the installer from the library list.");
        // The signature is a separate object, so it has to be deleted by its own path.
        const QStringList objects{path, path + AppReleaseBuildHelper::signatureSuffix};
        for (const QString &object : objects) {
            QCoro::Task<void> deleting =
                m_backend.deleteFile ? m_backend.deleteFile(object) : CRUDFirebaseStorage::instance().deleteFile(object);
            co_await std::move(deleting);
        }
        co_return std::nullopt;
    } catch (...) {
        failureText = errorText(std::current_exception());
    }
    log(QStringLiteral("ControllerAppRelease.deleteLibraryArtifact: ") + failureText);
    co_return failureText;
}

// Wraps the body so that its two kinds of failure look alike to the caller: texts it returns pass
// through, and exceptions it throws are logged and turned into text.
QCoro::Task<std::optional<QString>>
ControllerAppRelease::exportInstaller(std::optional<AppReleaseLibraryArtifactModel> artifact, QString destination,
                                      std::optional<QString> localPath)
{
    if (!_isStaff())
        co_return notStaffMessage;
    QString failureText;
    try {
        QCoro::Task<std::optional<QString>> exporting = _exportInstallerBody(artifact, destination, localPath);
        const std::optional<QString> outcome = co_await std::move(exporting);
        co_return outcome;
    } catch (...) {
        failureText = errorText(std::current_exception());
    }
    log(QStringLiteral("ControllerAppRelease.exportInstaller: ") + failureText);
    co_return failureText;
}

// The target is replaced only once the new file is complete: a failed
// download or copy leaves what was there before.
QCoro::Task<std::optional<QString>>
ControllerAppRelease::_exportInstallerBody(std::optional<AppReleaseLibraryArtifactModel> artifact,
                                           QString destination, std::optional<QString> localPath)
{
    const QString local = localPath.value_or(QString()).trimmed();
    // An existing local file wins and saves the download. A blank path, or one whose file has
    // since gone, falls through to the library.
    if (!local.isEmpty() && QFileInfo(local).isFile()) {
        const QString temporary = releaseTemporaryBeside(destination);
        // QFile::copy refuses an existing target, and releaseTemporaryBeside has left an empty
        // file under this name.
        QFile::remove(temporary);
        // The tests stop at the first failure, so the destination is touched only by the final
        // rename, after the copy is complete.
        if (temporary.isEmpty() || !QFile::copy(local, temporary) || !releaseReplaceFile(temporary, destination)) {
            QFile::remove(temporary);
            throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Could not save the installer to ") +
                                                                 destination);
        }
        const QString localSignature = local + AppReleaseBuildHelper::signatureSuffix;
        if (QFileInfo(localSignature).isFile()) {
            // QFile::copy doesn't overwrite, so a signature from an earlier export has to go
            // first.
            QFile::remove(destination + AppReleaseBuildHelper::signatureSuffix);
            QFile::copy(localSignature, destination + AppReleaseBuildHelper::signatureSuffix);
        }
        co_return std::nullopt;
    }
    const std::optional<QString> source = _libraryStoragePath(artifact);
    if (!source)
        co_return QStringLiteral("No installer in the library to download.");
    const QString temporary = releaseTemporaryBeside(destination);
    if (temporary.isEmpty())
        co_return QStringLiteral("Could not download installer from the library.");
    const QString sourcePath = *source;
    QCoro::Task<bool> downloading = m_backend.downloadToFile
                                        ? m_backend.downloadToFile(temporary, sourcePath)
                                        : CRUDFirebaseStorage::instance().downloadToFile(temporary, sourcePath);
    const bool downloaded = co_await std::move(downloading);
    // The temporary file starts out empty, so the size test catches a download that reports
    // success but wrote nothing.
    if (!downloaded || QFileInfo(temporary).size() <= 0 || !releaseReplaceFile(temporary, destination)) {
        QFile::remove(temporary);
        co_return QStringLiteral("Could not download installer from the library.");
    }
    // The signature comes along when the library has one; the archive is
    // saved either way.
    const QString signatureTemporary = releaseTemporaryBeside(destination + AppReleaseBuildHelper::signatureSuffix);
    const QString signatureSource = sourcePath + AppReleaseBuildHelper::signatureSuffix;
    // Without a temporary name the signature is skipped and the export still counts as successful.
    if (!signatureTemporary.isEmpty()) {
        QCoro::Task<bool> signatureDownload =
            m_backend.downloadToFile ? m_backend.downloadToFile(signatureTemporary, signatureSource)
                                     : CRUDFirebaseStorage::instance().downloadToFile(signatureTemporary,
                                                                                      signatureSource);
        const bool signatureSaved = co_await std::move(signatureDownload);
        // A signature that wasn't fetched or couldn't be moved leaves its temporary file behind,
        // so that is removed here.
        if (!signatureSaved || !releaseReplaceFile(signatureTemporary, destination + AppReleaseBuildHelper::signatureSuffix))
            QFile::remove(signatureTemporary);
    }
    co_return std::nullopt;
}

} // namespace orvane
