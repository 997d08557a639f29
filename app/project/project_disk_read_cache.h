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
// listings and the local catalogue run on background workers.
class ProjectDiskReadCache {
public:
    static QCoro::Task<QStringList> diskPaths(qint64 revision, QString root);
    static QCoro::Task<QStringList> explorerDiskPaths(qint64 revision, QString root);
    // The last known paths of the root whatever their revision, else the list
    // the last invalidation dropped, else empty.
    static QStringList cachedDiskPaths(qint64 revision, const QString &root);
    static QCoro::Task<QList<FileModel>> textFilesAsync(qint64 revision, QString projectId, QString root);
    // The same catalogue built on the calling thread.
    static QList<FileModel> textFiles(qint64 revision, const QString &projectId, const QString &root);
    static QList<FileModel> dartFiles(qint64 revision, const QString &projectId, const QString &root);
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
};

} // namespace orvane
