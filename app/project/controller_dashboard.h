#pragma once

#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/platform/backend/document_snapshot.h"
#include "app/project/member_projects_firestore_helper.h"
#include "app/project/project_model.h"

#include <QList>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The signed-in user's projects as the dashboard shows them: pages of the
// recent list, most recently opened (else created) first, and a separate list
// of name-search results. Other controllers update it in place; a project
// removed locally never comes back in this process.
class ControllerDashboard : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 searchNotifyDelayMs = 200;
    static constexpr qint64 searchRunDelayMs = 300;

    struct Deps {
        // The signed-in user's uid, or none.
        std::function<std::optional<QString>()> currentMemberUid;
        // The id of the project open in the editor, or empty.
        std::function<QString()> openProjectId;
        // Closes the project open in the editor (a project being left).
        std::function<QCoro::Task<void>()> closeOpenProject;
        // Whether the network status reads connected.
        std::function<bool()> isOnline;
        // The local orphan purge after a reload.
        std::function<QCoro::Task<void>(bool online, QString memberUid, QSet<QString> keep)> cleanupOrphans;
        // The page queries; MemberProjectsFirestoreHelper when empty.
        std::function<QCoro::Task<MemberProjectsPageResult>(QString memberUid, std::optional<DocumentSnapshot> cursor)>
            fetchRecentPage;
        std::function<QCoro::Task<MemberProjectsPageResult>(QString memberUid, QString query,
                                                            std::optional<DocumentSnapshot> startAfter)>
            searchByNamePrefix;
    };

    ControllerDashboard();
    explicit ControllerDashboard(Deps deps);
    ~ControllerDashboard() override;

    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool hasMoreRecent() const { return m_hasMoreRecent; }
    bool hasMoreSearch() const { return m_hasMoreSearch; }
    bool isSearching() const { return m_isSearching; }
    const QString &searchQuery() const { return m_searchQuery; }
    const QList<ProjectModel> &loadedProjects() const { return m_loadedProjects; }
    const QList<ProjectModel> &searchResults() const { return m_searchResults; }
    const QSet<QString> &removedProjectIds() const { return m_removedProjectIds; }
    bool feedbackFabDismissed() const { return m_feedbackFabDismissed; }
    // The recent list (kept for older readers).
    const QList<ProjectModel> &projects() const { return m_loadedProjects; }

    const QList<ProjectModel> &projectModels() const;
    bool hasMoreProjects() const;
    bool isSearchActive() const { return !m_searchQuery.isEmpty(); }
    int totalProjectCount() const { return int(projectModels().size()); }
    std::optional<ProjectModel> projectById(const QString &projectId) const;

    QCoro::Task<void> loadProjects();
    QCoro::Task<void> loadMoreProjects();
    QCoro::Task<void> _runFirestoreSearch(bool reset, std::optional<QString> memberUid = std::nullopt);
    void setSearchQuery(const QString &text);
    void dismissFeedbackFab();

    QCoro::Task<std::optional<ProjectModel>> createProject(QString description, QString name, QString typeId);
    void removeProjectLocally(const QString &projectId);
    // A project the user leaves: closed when it is the open one, then its
    // managed local folder deleted. Throws when the folder cannot be removed.
    QCoro::Task<void> deleteLocalCopyForLeave(std::optional<QString> localDiskPath, QString projectId);
    void _upsertProjectLocally(const ProjectModel &project);
    void recordProjectOpened(const QString &projectId);
    void cancelStream();
    void dispose() { cancelStream(); }

private:
    // False when a newer request made the reply stale.
    QCoro::Task<bool> _fetchRecentPage(QString memberUid, bool reset);
    void _mergeProjectModels(const MemberProjectsPageResult &page, const QString &memberUid,
                             QList<ProjectModel> &target) const;
    void _sortProjectList(QList<ProjectModel> &list) const;
    void _sortProjectsForDisplay() { _sortProjectList(m_loadedProjects); }
    QDateTime _projectRecencyTimestamp(const std::optional<QString> &memberUid, const ProjectModel &project) const;
    std::optional<QString> _currentMemberUid() const;

    Deps m_deps;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    bool m_hasMoreRecent = false;
    bool m_hasMoreSearch = false;
    bool m_isSearching = false;
    QString m_searchQuery;
    QList<ProjectModel> m_loadedProjects;
    QList<ProjectModel> m_searchResults;
    QSet<QString> m_removedProjectIds;
    std::optional<DocumentSnapshot> m_recentCursor;
    std::optional<DocumentSnapshot> m_searchCursor;
    TimerHandle m_searchNotifyTimer;
    TimerHandle m_searchRunTimer;
    bool m_feedbackFabDismissed = false;
    // Every request numbers itself; a reply is applied only while its number
    // is still the newest, so a slow reply never replaces a newer one.
    quint64 m_recentRequest = 0;
    quint64 m_searchRequest = 0;
};

} // namespace orvane
