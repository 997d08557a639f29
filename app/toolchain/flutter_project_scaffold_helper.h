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
    // Files the explorer may show, heavy generated folders not entered;
    // always on a background worker.
    static QCoro::Task<QStringList> listDiskPaths(QString root);
    // Visible files and folders (folders end in "/"), stub folders listed
    // but not entered; always on a background worker.
    static QCoro::Task<QStringList> listExplorerDiskPaths(QString root);

    // The synchronous walks behind them.
    static QStringList collectDiskPaths(const QString &root);
    static QStringList collectExplorerDiskPaths(const QString &root);
    // Makes the folder a Flutter project: true at once when it holds
    // ".metadata", else runs "flutter create" there. On success the ".git"
    // folder the tool made is removed and macOS may use the network; on
    // failure the tool's last error line is logged, a minimal "web" folder is
    // written where missing, and the answer is false.
    static QCoro::Task<bool> ensureFlutterProject(QString packageName, QString folder);
    // From pairs of (text, path): the "name:" of "pubspec.yaml", else the
    // first "package:<name>/" reference, else the project name; always a
    // valid package name.
    static QString packageNameFromFiles(const QList<QPair<QString, QString>> &files, const QString &projectName);

    // Project folders first (lib, test, assets, web, ...), then by name
    // without regard to case.
    static void sortPaths(QStringList &paths);
};

} // namespace orvane
