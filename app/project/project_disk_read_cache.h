#pragma once

#include "app/platform/file_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The latest listings and text catalogues of one project root, per disk
// revision of the IDE session, with one shared listing while it runs. Local
// listings and the local catalogues run on background workers.
class ProjectDiskReadCache {
public:
    static QCoro::Task<QStringList> diskPaths(qint64 revision, QString root);
    static QCoro::Task<QStringList> explorerDiskPaths(qint64 revision, QString root);
    // The last known paths of the root whatever their revision, else the list
    // the last invalidation dropped, else empty.
    static QStringList cachedDiskPaths(qint64 revision, const QString &root);
    // Whether the root's listing of that revision is held (an empty one
    // counts), not only an older list that cachedDiskPaths falls back to.
    static bool holdsDiskPaths(qint64 revision, const QString &root);
    // Every text file of the project, and the Dart sources under lib/: a
    // local root is read on a file-job worker.
    static QCoro::Task<QList<FileModel>> textFilesAsync(qint64 revision, QString projectId, QString root);
    static QCoro::Task<QList<FileModel>> dartFilesAsync(qint64 revision, QString projectId, QString root);
    // Absent: every slot.
    static void invalidate(const std::optional<QString> &root = std::nullopt);

    // Where listings come from; tests install their own.
    struct Listers {
        std::function<QCoro::Task<QStringList>(QString projectId)> cloud;
        std::function<QCoro::Task<QStringList>(QString root)> local;
        std::function<QCoro::Task<QStringList>(QString root)> localExplorer;
    };
    static Listers setListers(Listers listers);
    // Forgets everything (tests).
    static void reset();

private:
    struct ListingSlot;
    struct CatalogueSlot;
    static ListingSlot &pathsSlot();
    static ListingSlot &explorerSlot();
    static CatalogueSlot &textSlot();
    static CatalogueSlot &dartSlot();
    static QCoro::Task<QStringList> listThrough(ListingSlot &slot, qint64 revision, QString root, bool explorer);
    static QCoro::Task<QList<FileModel>> catalogueThrough(CatalogueSlot &slot, qint64 revision, QString projectId,
                                                          QString root, bool dartOnly);
};

} // namespace orvane
