#pragma once

#include "app/platform/backend/document_snapshot.h"
#include "app/project/project_model.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

struct MemberProjectsPageResult {
    QList<ProjectModel> projects;
    bool hasMore = false;
    std::optional<DocumentSnapshot> lastDocument;

    static MemberProjectsPageResult empty() { return {}; }
};

// The queries behind the dashboard's list, its name search and look-ups by
// id. Only projects that list the member come back.
class MemberProjectsFirestoreHelper {
public:
    static QCoro::Task<MemberProjectsPageResult> fetchRecentPage(QString memberUid,
                                                                std::optional<DocumentSnapshot> cursor);
    static QCoro::Task<MemberProjectsPageResult> searchByNamePrefix(QString memberUid, QString query,
                                                                   std::optional<DocumentSnapshot> startAfter = {});
    static QCoro::Task<QList<ProjectModel>> fetchProjectsByIds(QString memberUid, QStringList ids);
    // None when the look-up failed.
    static QCoro::Task<std::optional<QSet<QString>>> fetchReachableProjectIds(QString memberUid, QStringList ids);

    // Documents that do not read as projects are skipped.
    static QList<ProjectModel> _mapDocs(const QList<QVariantMap> &docs, const QString &memberUid);
};

} // namespace orvane
