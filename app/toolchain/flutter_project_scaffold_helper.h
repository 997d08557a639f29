#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace orvane {

// Listings of a local project folder for the explorer and the assistant.
class FlutterProjectScaffoldHelper {
public:
    // Files the explorer may show, heavy and generated folders not entered;
    // always on a background worker.
    static QCoro::Task<QStringList> listDiskPaths(QString root);
    // Files and folders the explorer may show (folders end in "/"); heavy
    // folders and ".git" are listed but not entered; always on a background
    // worker.
    static QCoro::Task<QStringList> listExplorerDiskPaths(QString root);

    // The same listings in the calling thread.
    static QStringList listDiskPathsSync(const QString &root);
    static QStringList listExplorerDiskPathsSync(const QString &root);
    // The explorer's list: the disk listing, or the in-memory files when it
    // is empty and the project is not disk-only; visible paths only, sorted.
    static QStringList explorerPaths(const QStringList &memoryPaths, bool diskOnly, const QStringList &diskPaths);
    // Makes the folder a Flutter project: true at once when it holds
    // ".metadata", else runs "flutter create" there under the progress
    // dialog. On success the ".git" folder the tool made is removed and macOS
    // may use the network; when the SDK is missing or the tool fails, the
    // minimal "web" folder is written where missing and the answer is false.
    static QCoro::Task<bool> ensureFlutterProject(QString packageName, QString folder);
    // From pairs of (text, path): the "name:" of "pubspec.yaml", else the
    // first "package:<name>/" reference, else the project name; always a
    // valid package name.
    static QString packageNameFromFiles(const QList<QPair<QString, QString>> &files, const QString &projectName);

private:
    // By the rank of the first segment, then by the lower-cased paths.
    static void sortExplorerPaths(QStringList &paths);
};

} // namespace orvane
