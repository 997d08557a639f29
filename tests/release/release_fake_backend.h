/*
 * Stands in for the release controller's back end: backend() returns a set of callables that all
 * work on this one struct. Uploads, downloads and deletes copy or remove files in a temporary
 * folder, while publish, build and the caller answer from fields. A test sets those fields to
 * script an outcome, runs the controller, then reads the recorded calls.
 */
#pragma once

#include "app/release/controller_app_release.h"
#include "app/remote/orvane_callable_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace orvane::test {

// The release controller's outside world in a temporary folder: a file store
// (a folder keyed by object path), a scripted publish call and build, and a
// caller whose role the test sets. Everything it is asked is recorded.
struct ReleaseFakeBackend {
    struct Upload {
        QString localFile;
        QString contentType;
        QString storagePath;
    };
    struct Publish {
        QString version, title, body;
        std::optional<QString> macPath, windowsPath;
    };

    // Declared before cloud and local, whose initial values are built from it. The folder and its
    // content are deleted with the struct.
    QTemporaryDir dir;
    QString cloud = dir.filePath(QStringLiteral("cloud"));
    QString local = dir.filePath(QStringLiteral("local"));
    std::optional<AppReleaseCaller> caller =
        AppReleaseCaller{QStringLiteral("staff-1"), QStringLiteral("Ana Staff"), true};
    QList<Upload> uploads;
    std::deque<bool> uploadOutcomes; // next uploads fail where false; empty: succeed
    std::optional<QString> uploadError;
    QStringList deleted;
    QList<Publish> publishes;
    std::optional<QVariantMap> publishReply = QVariantMap{{"ok", true}};
    std::optional<QString> publishFailure; // thrown as the back end's call failure
    int configRefreshes = 0;
    std::optional<QString> buildFailure;
    int builds = 0;
    int ids = 0;

    ReleaseFakeBackend()
    {
        QDir().mkpath(cloud);
        QDir().mkpath(local);
    }

    // Flattens an object path into one file name, so no subfolders are needed: "a/b/x.sig" becomes
    // "a_b_x.sig". Paths that differ only in "/" against "_" share a file.
    QString cloudFile(const QString &storagePath) const
    {
        return QDir(cloud).filePath(QString(storagePath).replace(u'/', u'_'));
    }

    // A built archive with its signature beside it.
    QString archive(const QString &name = QStringLiteral("orvane-builder-linux.tar.gz"), bool signature = true) const
    {
        const QString path = QDir(local).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("archive bytes");
        file.close();
        // The signature is fixed text, not computed from the archive. With signature false none is
        // written, but a .sig from an earlier call with the same name stays.
        if (signature) {
            QFile sig(path + QStringLiteral(".sig"));
            sig.open(QIODevice::WriteOnly);
            sig.write("c2lnbmF0dXJl\n");
        }
        return path;
    }

    void putInCloud(const QString &storagePath, const QByteArray &bytes) const
    {
        QFile file(cloudFile(storagePath));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    // The callables hold a raw this, so the struct must outlive their use. They read the fields at
    // each call, so a test may change an outcome after handing the backend over.
    ControllerAppRelease::Backend backend()
    {
        ControllerAppRelease::Backend b;
        b.caller = [this] { return caller; };
        b.uploadFile = [this](QString localFile, QString contentType, QString storagePath,
                              qint64) -> QCoro::Task<std::optional<QString>> {
            uploads.append({localFile, contentType, storagePath});
            bool ok = QFileInfo(localFile).isFile();
            // Each call uses up one outcome, even when the local file is missing. With {true,
            // false}, the first upload succeeds, the second fails and the third succeeds again.
            if (!uploadOutcomes.empty()) {
                ok = ok && uploadOutcomes.front();
                uploadOutcomes.pop_front();
            }
            if (!ok)
                co_return std::nullopt;
            // QFile::copy refuses to overwrite, so an earlier object at this path is removed
            // first.
            QFile::remove(cloudFile(storagePath));
            QFile::copy(localFile, cloudFile(storagePath));
            co_return storagePath;
        };
        b.lastUploadError = [this] { return uploadError; };
        b.downloadToFile = [this](QString localFile, QString storagePath) -> QCoro::Task<bool> {
            if (!QFileInfo(cloudFile(storagePath)).isFile())
                co_return false;
            // Reached only when the object exists, so a download of a missing one leaves an
            // earlier local file in place.
            QFile::remove(localFile);
            co_return QFile::copy(cloudFile(storagePath), localFile);
        };
        b.deleteFile = [this](QString storagePath) -> QCoro::Task<void> {
            deleted.append(storagePath);
            QFile::remove(cloudFile(storagePath));
            co_return;
        };
        b.publish = [this](QString version, QString title, QString body, std::optional<QString> macPath,
                           std::optional<QString> windowsPath) -> QCoro::Task<std::optional<QVariantMap>> {
            publishes.append({version, title, body, macPath, windowsPath});
            // A set publishFailure wins over publishReply. The call is already recorded by then.
            if (publishFailure)
                throw OrvaneCallableException(QStringLiteral("permission-denied"), *publishFailure);
            co_return publishReply;
        };
        b.refreshConfig = [this]() -> QCoro::Task<void> {
            ++configRefreshes;
            co_return;
        };
        b.buildLinux = [this](AppReleaseProgress progress, QString) -> QCoro::Task<QString> {
            // Counted before the failure check, so builds holds attempts, not successes.
            ++builds;
            if (buildFailure)
                throw OrvaneError(OrvaneError::Kind::State, *buildFailure);
            if (progress)
                progress(0.5, QStringLiteral("Compiling"));
            co_return archive();
        };
        // Gives id-1, id-2 and so on, so a test can predict the ids.
        b.newId = [this] { return QStringLiteral("id-%1").arg(++ids); };
        return b;
    }
};

} // namespace orvane::test
