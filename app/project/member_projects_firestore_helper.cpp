/*
 * Runs the member's project queries against Firestore and turns the raw documents into project
 * models. The list, the name search and the look-up by ids pass their documents through
 * _mapDocs(), which checks membership once more on the client; the reachability check reads the
 * raw maps instead. Paging values are handed on from the raw page, so a page can hold fewer
 * projects than documents were read.
 */
#include "app/project/member_projects_firestore_helper.h"

#include "app/remote/crud_firestore.h"

namespace orvane {

QList<ProjectModel> MemberProjectsFirestoreHelper::_mapDocs(const QList<QVariantMap> &docs, const QString &memberUid)
{
    QList<ProjectModel> projects;
    for (const QVariantMap &doc : docs) {
        // The try block sits inside the loop, so a document that throws costs only itself and the
        // rest keep their order.
        try {
            ProjectModel project = ProjectModel::fromMap(doc);
            if (project.memberUids.contains(memberUid))
                projects.append(std::move(project));
        } catch (const std::exception &) {
            // A document of the wrong shape is no project of the list.
        }
    }
    return projects;
}

QCoro::Task<MemberProjectsPageResult> MemberProjectsFirestoreHelper::fetchRecentPage(
    QString memberUid, std::optional<DocumentSnapshot> cursor)
{
    const std::optional<FirestorePageResult> page =
        co_await CRUDFirestore::instance().getMemberProjectsRecentPage(memberUid, cursor);
    // A failed page looks like the end of the list: no projects, no further page and no cursor.
    if (!page)
        co_return MemberProjectsPageResult::empty();
    co_return MemberProjectsPageResult{_mapDocs(page->docs, memberUid), page->hasMore, page->lastDocument};
}

QCoro::Task<MemberProjectsPageResult> MemberProjectsFirestoreHelper::searchByNamePrefix(
    QString memberUid, QString query, std::optional<DocumentSnapshot> startAfter)
{
    // The query is lowered to match the lowered names below, so " App " searches for "app".
    const QString normalized = query.trimmed().toLower();
    if (normalized.isEmpty())
        co_return MemberProjectsPageResult::empty();
    const std::optional<FirestorePageResult> page =
        co_await CRUDFirestore::instance().searchMemberProjectsByNamePage(memberUid, normalized, startAfter);
    if (!page)
        co_return MemberProjectsPageResult::empty();
    QList<ProjectModel> found;
    for (const ProjectModel &project : _mapDocs(page->docs, memberUid)) {
        // Tests for the text anywhere in the name, so this check is wider than a prefix match. A
        // page may end up empty here and still report that more follow.
        if (project.name.toLower().contains(normalized))
            found.append(project);
    }
    co_return MemberProjectsPageResult{found, page->hasMore, page->lastDocument};
}

QCoro::Task<QList<ProjectModel>> MemberProjectsFirestoreHelper::fetchProjectsByIds(QString memberUid, QStringList ids)
{
    if (ids.isEmpty())
        co_return QList<ProjectModel>();
    const QList<QVariantMap> docs = co_await CRUDFirestore::instance().getProjectDocumentsByIds(ids, memberUid);
    co_return _mapDocs(docs, memberUid);
}

QCoro::Task<std::optional<QSet<QString>>> MemberProjectsFirestoreHelper::fetchReachableProjectIds(QString memberUid,
                                                                                                  QStringList ids)
{
    // With nothing to look up the answer is a definite empty set, unlike the missing value below,
    // which tells the caller that nothing is known.
    if (ids.isEmpty())
        co_return QSet<QString>();
    const std::optional<QList<QVariantMap>> docs =
        co_await CRUDFirestore::instance().getReadableProjectDocumentsByIds(ids);
    if (!docs)
        co_return std::nullopt;
    QSet<QString> reachable;
    for (const QVariantMap &doc : *docs) {
        // A readable document that lists the member keeps the project
        // reachable even when another field is malformed: purging a project
        // the user can still open would lose its local copy.
        const QVariant members = doc.value(QStringLiteral("memberUids"));
        // A missing or non-list field fails the conversion test, so such a document does not count
        // as reachable.
        if (members.canConvert<QVariantList>() && members.toList().contains(memberUid))
            reachable.insert(doc.value(QStringLiteral("uid")).toString());
    }
    co_return reachable;
}

} // namespace orvane
