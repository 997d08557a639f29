#pragma once

#include "app/account/delete_account_project_cleanup.h"
#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/platform/backend/document_snapshot.h"
#include "app/project/dashboard/dashboard_controller_hooks.h"
#include "app/project/member_projects_firestore_helper.h"
#include "app/project/project_model.h"
#include "app/project/project_open_access.h"
#include "app/remote/crud_firestore_records.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// What deleting one project left behind: warnings for the closing text.
struct ProjectDeletionResult {
    std::optional<QString> firebaseWarning;
    std::optional<QString> localDeletionWarning;
    bool success = false;

    friend bool operator==(const ProjectDeletionResult &, const ProjectDeletionResult &) = default;
};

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
        // The account role allows deleting projects.
        std::function<bool()> canDeleteProject;
        // Closes the project open in the editor (ControllerProject).
        std::function<void()> clearOpenProject;
        // Resets the codebase index status (ControllerCursorWorkspace).
        std::function<void()> resetCursorWorkspace;
        // The product event of a deleted project.
        std::function<void(bool deleteFirebase, bool deleteLocal)> projectDeleted;
        // The server-only read of "Projects"/<id> (CRUDFirestore when empty).
        std::function<QCoro::Task<FirestoreDocumentRead>(QString projectId)> readProjectFromServer;
        // The teardown's bound on waiting for the agent turns to stop.
        qint64 abortWaitMs = abortTurnsWaitMs;
        // The hooks of areas above; DashboardControllerHooks::installed() when none.
        std::optional<DashboardControllerHooks> hooks;
    };

    static constexpr qint64 abortTurnsWaitMs = 5000;
    using DeletionProgress = std::function<void(double fraction, const QString &detail)>;
    static inline const QString deletingProjectTitle = QStringLiteral("Deleting project…");
    static inline const QString deletingProjectsTitle = QStringLiteral("Deleting projects…");
    static inline const QString couldNotDeleteProject = QStringLiteral("Could not delete project");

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
    bool isFeedbackFabDismissed() const { return m_feedbackFabDismissed; }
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
    void _upsertProjectLocally(const ProjectModel &project);
    void recordProjectOpened(const QString &projectId);
    void cancelStream();
    void dispose() { cancelStream(); }

    // Stores a new name (normalised to the package-name form); false when
    // refused or the write failed, which restores the old record.
    QCoro::Task<bool> renameProject(QString newName, QString projectId);
    // Removes the project from the lists at once and deletes it under the
    // task progress; puts it back and fails when the deletion fails.
    QCoro::Task<bool> deleteProject(bool deleteFirebase, bool deleteLocalFiles,
                                    std::optional<QString> firebaseProjectId, QString projectId);
    // The deletion sequence. keptAside is the record the dashboard removed
    // before calling, so the owner test still applies to it.
    QCoro::Task<ProjectDeletionResult> _deleteProject(bool deleteFirebase, bool deleteLocalFiles,
                                                      std::optional<QString> firebaseProjectId, QString projectId,
                                                      DeletionProgress onProgress = {},
                                                      bool skipDashboardRemoval = false,
                                                      std::optional<QString> knownLocalDiskPath = std::nullopt,
                                                      std::optional<ProjectModel> keptAside = std::nullopt);
    // Closes down what runs for the project when it is the selected one.
    QCoro::Task<void> _tearDownDeletingProject(QString projectId);
    // Drops a project whose access was revoked: lists, open state, local
    // folder and caches. Answers the local deletion's warning (none when the
    // local copy is gone without trouble).
    QCoro::Task<std::optional<QString>> dropRevokedProject(ProjectModel project);
    // The local copy of a project the user left; answers its warning.
    QCoro::Task<std::optional<QString>> deleteLocalCopyForLeave(std::optional<QString> localDiskPath,
                                                                QString projectId);
    // Deletes every loaded project, one at a time; the first failure ends it.
    QCoro::Task<void> deleteAllUserProjects(QHash<QString, DeleteAccountProjectCleanup> options);

    // The check before a project opens (server read only for members).
    QCoro::Task<ProjectOpenAccessResult> checkAccessForOpen(ProjectModel project);

    // "Project deleted" or "Project deleted. " with the warnings, local first.
    static QString deletionClosingText(const ProjectDeletionResult &result);
    // A cloud project id the dashboard may pass on: 6 to 30 of a-z, 0-9, "-".
    static bool isValidFirebaseProjectId(const QString &id);

private:
    std::optional<ProjectModel> _projectById(const QString &projectId) const;
    const DashboardControllerHooks &hooks() const;
    void reportDeletionProgress(const DeletionProgress &onProgress, double fraction, const QString &detail) const;
    QCoro::Task<void> runUnderTaskProgress(std::function<QCoro::Task<void>()> task, QString title,
                                           std::function<QString()> successText, QString failureText);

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
