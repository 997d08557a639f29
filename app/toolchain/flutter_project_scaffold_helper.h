#pragma once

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
    // Project folders first (lib, test, assets, web, ...), then by name
    // without regard to case.
    static void sortPaths(QStringList &paths);
};

} // namespace orvane
