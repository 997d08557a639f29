/*
 * Keeps the member's projects for the dashboard in two lists, the recent ones and the results of a
 * name search, each loaded page by page with its own cursor. Pages from the server go through one
 * merge, which drops removed projects and those of other members, keeps the newer copy and sorts
 * by recency. Creating and renaming change the local list first and undo the change when the write
 * fails. Request counters are raised before a fetch and compared after it, so a late reply cannot
 * overwrite newer state.
 */
#include "app/project/controller_dashboard.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/product_analytics_helper.h"
#include "app/project/controller_project.h"
#include "app/project/project_assistant.h"
#include "app/project/project_last_opened_helper.h"
#include "app/project/project_orphan_local_cleanup_helper.h"
#include "app/remote/controller_network.h"
#include "app/remote/crud_firestore.h"
#include "app/workspace/controller_cursor_workspace.h"
#include "app/toolchain/dart_package_name_helper.h"

#include <QUuid>

#include <algorithm>

namespace orvane {

namespace {

// Connects the controller to the application's services. The lambdas look into the container when
// they are called, so a change of user, open project or connection is seen without building the
// controller again. The three server reads are left unset here and get their defaults in the
// constructor.
ControllerDashboard::Deps dashboardAppDeps()
{
    ControllerDashboard::Deps deps;
    deps.currentMemberUid = []() -> std::optional<QString> {
        const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
        // A user without a provider or with an empty uid counts as nobody signed in, so callers
        // need to test only the optional.
        if (!user || !user->userProvider || user->userProvider->uid.isEmpty())
            return std::nullopt;
        return user->userProvider->uid;
    };
    deps.openProjectId = [] {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        return project ? project->uid : QString();
    };
    deps.isOnline = [] { return appContainer().read<ControllerNetwork>().isConnected(); };
    deps.cleanupOrphans = &ProjectOrphanLocalCleanupHelper::cleanupUnreachableProjects;
    deps.canDeleteProject = [] { return appContainer().read<ControllerAccount>().canDeleteProject(); };
    deps.clearOpenProject = [] { appContainer().read<ControllerProject>().clearProject(); };
    deps.resetCursorWorkspace = [] { appContainer().read<ControllerCursorWorkspace>().reset(); };
    deps.projectDeleted = [](bool deleteFirebase, bool deleteLocal) {
        appContainer().read<ProductAnalyticsHelper>().projectDeleted(deleteFirebase, deleteLocal);
    };
    return deps;
}

// Yields once to the event loop, then purges local copies of projects the
// user can no longer reach.
QCoro::Task<void> dashboardOrphanPurge(std::function<bool()> isOnline,
                                       std::function<QCoro::Task<void>(bool, QString, QSet<QString>)> cleanup,
                                       QString memberUid, QSet<QString> keep)
{
    co_await Clock::delay(0);
    // Read after the yield, so the cleanup gets the connection state of the moment it runs.
    // Without an isOnline hook it is told the program is offline.
    const bool online = isOnline ? isOnline() : false;
    if (cleanup)
        co_await cleanup(online, memberUid, keep);
}

} // namespace

ControllerDashboard::ControllerDashboard() : ControllerDashboard(dashboardAppDeps()) {}

ControllerDashboard::ControllerDashboard(Deps deps) : m_deps(std::move(deps))
{
    // These three hooks are called without a null check later on, so they must be filled here. The
    // other hooks used below are tested before each call and may stay empty.
    if (!m_deps.fetchRecentPage)
        m_deps.fetchRecentPage = &MemberProjectsFirestoreHelper::fetchRecentPage;
    if (!m_deps.searchByNamePrefix)
        m_deps.searchByNamePrefix = &MemberProjectsFirestoreHelper::searchByNamePrefix;
    if (!m_deps.readProjectFromServer) {
        m_deps.readProjectFromServer = [](QString projectId) {
            return CRUDFirestore::instance().getDocumentFromServer(QStringLiteral("Projects"), projectId);
        };
    }
}

ControllerDashboard::~ControllerDashboard() { cancelStream(); }

std::optional<QString> ControllerDashboard::_currentMemberUid() const
{
    return m_deps.currentMemberUid ? m_deps.currentMemberUid() : std::nullopt;
}

const QList<ProjectModel> &ControllerDashboard::projectModels() const
{
    // The recent list is kept while a search is shown, so clearing the query brings it back
    // without another fetch. hasMoreProjects makes the same choice, which keeps the flag matched
    // to the list on display.
    return m_searchQuery.isEmpty() ? m_loadedProjects : m_searchResults;
}

bool ControllerDashboard::hasMoreProjects() const
{
    return m_searchQuery.isEmpty() ? m_hasMoreRecent : m_hasMoreSearch;
}

std::optional<ProjectModel> ControllerDashboard::_projectById(const QString &projectId) const
{
    for (const ProjectModel &project : m_loadedProjects) {
        if (project.uid == projectId)
            return project;
    }
    return std::nullopt;
}

std::optional<ProjectModel> ControllerDashboard::projectById(const QString &projectId) const
{
    // The recent list is searched first, so its copy wins when a project is in both. That matters
    // after a rename, because _upsertProjectLocally changes only the recent list.
    for (const QList<ProjectModel> *list : {&m_loadedProjects, &m_searchResults}) {
        for (const ProjectModel &project : *list) {
            if (project.uid == projectId)
                return project;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> ControllerDashboard::loadProjects()
{
    const std::optional<QString> memberUid = _currentMemberUid();
    if (!memberUid)
        co_return;
    m_isLoading = true;
    m_recentCursor.reset();
    m_searchCursor.reset();
    m_searchResults = QList<ProjectModel>();
    notifyListeners();
    const bool applied = co_await _fetchRecentPage(*memberUid, true);
    // False means that a newer page request started during the wait. This call then leaves the
    // loading flag and the cleanup alone.
    if (!applied)
        co_return;
    m_isLoading = false;
    notifyListeners();

    // Tells the cleanup which projects must stay on this machine. The open project is added
    // separately because it may lie outside the loaded page.
    QSet<QString> keep;
    for (const ProjectModel &project : QList<ProjectModel>(m_loadedProjects))
        keep.insert(project.uid);
    const QString openId = m_deps.openProjectId ? m_deps.openProjectId() : QString();
    if (!openId.isEmpty())
        keep.insert(openId);
    if (m_deps.cleanupOrphans)
        spawn(dashboardOrphanPurge(m_deps.isOnline, m_deps.cleanupOrphans, *memberUid, keep),
              QStringLiteral("ProjectOrphanLocalCleanupHelper"));
}

QCoro::Task<bool> ControllerDashboard::_fetchRecentPage(QString memberUid, bool reset)
{
    // Marks this call as the newest. If request 4 is waiting and a reload starts request 5, the
    // page for 4 arrives, finds 5 in m_recentRequest and returns false without touching the list
    // or the cursor.
    const quint64 request = ++m_recentRequest;
    std::optional<DocumentSnapshot> cursor;
    if (!reset)
        cursor = m_recentCursor;
    const MemberProjectsPageResult page = co_await m_deps.fetchRecentPage(memberUid, cursor);
    if (request != m_recentRequest)
        co_return false;
    // Copied after the await, so edits made during the wait are included, and before a reset
    // empties the list, since the comparison below needs the old copies.
    QHash<QString, ProjectModel> earlier;
    for (const ProjectModel &project : m_loadedProjects)
        earlier.insert(project.uid, project);
    if (reset)
        m_loadedProjects = QList<ProjectModel>();
    _mergeProjectModels(page, memberUid, m_loadedProjects);
    if (reset) {
        // A local rename or upsert the server does not show yet survives.
        for (ProjectModel &project : m_loadedProjects) {
            // Example: a project renamed here at 10:05 meets a server copy stamped 10:00, and the
            // local one is put back. With equal times the server copy stays.
            const auto local = earlier.constFind(project.uid);
            if (local != earlier.constEnd() && local->updatedAt > project.updatedAt)
                project = *local;
        }
    }
    m_recentCursor = page.lastDocument;
    m_hasMoreRecent = page.hasMore;
    co_return true;
}

void ControllerDashboard::_mergeProjectModels(const MemberProjectsPageResult &page, const QString &memberUid,
                                              QList<ProjectModel> &target) const
{
    for (const ProjectModel &project : page.projects) {
        // The membership test keeps out projects the member does not belong to. The removed ids
        // keep a project deleted here from coming back with a page that still lists it.
        if (!project.memberUids.contains(memberUid) || m_removedProjectIds.contains(project.uid))
            continue;
        // One entry per uid: a known project is replaced in place, and only when the page's copy
        // is at least as new. A copy from 10:00 leaves one from 10:05 alone, while equal times
        // take the server's.
        const auto existing = std::find_if(target.begin(), target.end(),
                                           [&](const ProjectModel &p) { return p.uid == project.uid; });
        if (existing == target.end())
            target.append(project);
        else if (project.updatedAt >= existing->updatedAt)
            *existing = project;
    }
    _sortProjectList(target);
}

QDateTime ControllerDashboard::_projectRecencyTimestamp(const std::optional<QString> &memberUid,
                                                        const ProjectModel &project) const
{
    // A recorded opening by this member decides the rank. A project without one, or a list sorted
    // with no member known, falls back to the creation time.
    if (memberUid) {
        if (auto opened = ProjectLastOpenedHelper::lastOpenedAt(*memberUid, project.uid))
            return *opened;
    }
    return project.createdAt;
}

void ControllerDashboard::_sortProjectList(QList<ProjectModel> &list) const
{
    const std::optional<QString> memberUid = _currentMemberUid();
    // The times are looked up once per project and not inside the comparison, so the keys cannot
    // change while the sort runs. Newest comes first: a project opened at 3000 ms goes before one
    // created at 2000 ms, and equal times keep their earlier order.
    QList<std::pair<qint64, ProjectModel>> keyed;
    keyed.reserve(list.size());
    for (const ProjectModel &project : list)
        keyed.append({_projectRecencyTimestamp(memberUid, project).toMSecsSinceEpoch(), project});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    list.clear();
    for (auto &entry : keyed)
        list.append(std::move(entry.second));
}

QCoro::Task<void> ControllerDashboard::_runFirestoreSearch(bool reset, std::optional<QString> memberUid)
{
    // A caller that has already checked the member passes it in; the timer started by
    // setSearchQuery passes none, so the current member is used.
    const std::optional<QString> member = memberUid ? memberUid : _currentMemberUid();
    if (!member)
        co_return;
    const QString query = m_searchQuery.trimmed();
    if (query.isEmpty())
        co_return;
    // After the await both this number and the query text are compared. The number alone would not
    // do: typing changes m_searchQuery at once, but the counter moves only when the delayed search
    // starts.
    const quint64 request = ++m_searchRequest;
    if (reset) {
        m_isSearching = true;
        m_searchCursor.reset();
        notifyListeners();
    }
    std::optional<DocumentSnapshot> startAfter;
    if (!reset)
        startAfter = m_searchCursor;
    const MemberProjectsPageResult page =
        co_await m_deps.searchByNamePrefix(*member, query, startAfter);
    // A reply for an older query (or an older page) is dropped; the newest
    // request applies its own.
    if (request != m_searchRequest || m_searchQuery.trimmed() != query)
        co_return;
    // A new search replaces the results only now, so the old ones stay in the list during the
    // wait. A further page is merged into them instead.
    if (reset)
        m_searchResults = QList<ProjectModel>();
    _mergeProjectModels(page, *member, m_searchResults);
    m_searchCursor = page.lastDocument;
    m_hasMoreSearch = page.hasMore;
    m_isSearching = false;
    notifyListeners();
}

QCoro::Task<void> ControllerDashboard::loadMoreProjects()
{
    // Only one page is loaded at a time. Two overlapping calls would start from the same cursor,
    // and the second would make the first one's reply outdated.
    if (m_isLoading || m_isLoadingMore)
        co_return;
    const std::optional<QString> member = _currentMemberUid();
    if (!member || !hasMoreProjects())
        co_return;
    m_isLoadingMore = true;
    notifyListeners();
    // The flag must be cleared when the fetch throws as well, or the guard above would turn away
    // every later call.
    try {
        if (!m_searchQuery.isEmpty())
            co_await _runFirestoreSearch(false, member);
        else
            co_await _fetchRecentPage(*member, false);
    } catch (...) {
        m_isLoadingMore = false;
        notifyListeners();
        throw;
    }
    m_isLoadingMore = false;
    notifyListeners();
}

void ControllerDashboard::setSearchQuery(const QString &text)
{
    // The text is stored at once, while listeners and the server search each wait for a timer that
    // every change restarts. Typing "a", "ap", "app" quickly therefore leads to one search, for
    // "app".
    m_searchQuery = text;
    m_searchNotifyTimer.cancel();
    m_searchNotifyTimer = Clock::instance().singleShot(searchNotifyDelayMs, this, [this] { notifyListeners(); });
    m_searchRunTimer.cancel();
    m_searchRunTimer = TimerHandle();
    if (!text.trimmed().isEmpty()) {
        m_searchRunTimer = Clock::instance().singleShot(searchRunDelayMs, this, [this] {
            spawn(_runFirestoreSearch(true), QStringLiteral("ControllerDashboard.search"));
        });
        return;
    }
    // Any search still in flight belongs to a query that is gone.
    ++m_searchRequest;
    // A search that finds itself outdated returns without clearing this flag, so it has to be
    // cleared here.
    m_isSearching = false;
    m_searchResults = QList<ProjectModel>();
    m_searchCursor.reset();
    notifyListeners();
}

void ControllerDashboard::dismissFeedbackFab()
{
    if (m_feedbackFabDismissed)
        return;
    m_feedbackFabDismissed = true;
    notifyListeners();
}

// Puts the new project in the list before the write, so it shows without waiting for the server.
// The result is empty when nobody is signed in or the write fails.
QCoro::Task<std::optional<ProjectModel>> ControllerDashboard::createProject(QString description, QString name,
                                                                            QString typeId)
{
    const std::optional<QString> member = _currentMemberUid();
    if (!member)
        co_return std::nullopt;
    const QDateTime now = Clock::instance().now().toLocalTime();
    ProjectModel project;
    project.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    project.name = DartPackageNameHelper::fromProjectName(name);
    project.description = description;
    project.typeId = typeId.isEmpty() ? QStringLiteral("flutter_app") : typeId;
    project.localDiskPath = CloudWorkspaceHelper::virtualRoot(project.uid);
    project.ownerUid = *member;
    // The owner must be listed as a member too: _mergeProjectModels skips projects whose
    // memberUids lack the current member.
    project.memberUids = QStringList{*member};
    project.memberRoles = QVariantMap{{*member, toWire(ProjectRole::owner)}};
    project.createdAt = now;
    project.updatedAt = now;
    _upsertProjectLocally(project);

    const std::optional<QString> written =
        co_await CRUDFirestore::instance().setDocument(QStringLiteral("Projects"), project.toMap(), project.uid);
    // Takes the project out again after a failed write. Its id stays among the removed ones, which
    // cannot hide a second attempt because each attempt gets a new UUID.
    if (!written) {
        removeProjectLocally(project.uid);
        co_return std::nullopt;
    }
    appContainer().read<ProductAnalyticsHelper>().projectCreated(typeId);
    appContainer().port<ProjectAssistant>().armOpenDefaultChatOnFirstEntry(project.uid);
    co_return ProjectModel(project);
}

void ControllerDashboard::_upsertProjectLocally(const ProjectModel &project)
{
    // Builds the list anew with the given copy in front and a copy with the same uid left out, so
    // one path serves both adding and replacing. Unlike the merge it does not compare updatedAt,
    // which lets renameProject put the older copy back after a failed write.
    QList<ProjectModel> next{project};
    for (const ProjectModel &existing : m_loadedProjects) {
        if (existing.uid != project.uid)
            next.append(existing);
    }
    m_loadedProjects = next;
    _sortProjectsForDisplay();
    m_isLoading = false;
    notifyListeners();
}

void ControllerDashboard::removeProjectLocally(const QString &projectId)
{
    m_removedProjectIds.insert(projectId);
    const auto sameId = [&](const ProjectModel &p) { return p.uid == projectId; };
    // Both lists are cleaned, since a project found by a search may also be among the recent ones.
    m_loadedProjects.removeIf(sameId);
    m_searchResults.removeIf(sameId);
    notifyListeners();
}

void ControllerDashboard::recordProjectOpened(const QString &projectId)
{
    const std::optional<QString> member = _currentMemberUid();
    if (!member || projectId.isEmpty())
        return;
    // Recorded before sorting, because _projectRecencyTimestamp reads this time back as the
    // project's rank.
    ProjectLastOpenedHelper::recordOpened(*member, projectId);
    _sortProjectsForDisplay();
    notifyListeners();
}

QCoro::Task<bool> ControllerDashboard::renameProject(QString newName, QString projectId)
{
    const std::optional<QString> member = _currentMemberUid();
    if (!member)
        co_return false;
    const std::optional<ProjectModel> existing = _projectById(projectId);
    if (!existing)
        co_return false;
    // Judged by the roles in the loaded copy, without asking the server. Only owners and editors
    // get further, and a name of nothing but spaces is refused.
    const ProjectRole role = existing->roleForMember(*member);
    if ((role != ProjectRole::edit && role != ProjectRole::owner) || newName.trimmed().isEmpty())
        co_return false;
    const QString normalized = DartPackageNameHelper::fromProjectName(newName);
    // Compared after normalizing, so input that ends up as the present name counts as success and
    // writes nothing.
    if (normalized == existing->name)
        co_return true;

    const QDateTime now = Clock::instance().now().toLocalTime();
    // Changes are made on a copy; *existing keeps the old name and time for the way back if the
    // write fails.
    ProjectModel renamed = *existing;
    renamed.name = normalized;
    // The new time protects the new name: a page read before the write carries an older updatedAt,
    // and both the merge and the reload keep the later copy.
    renamed.updatedAt = now;
    _upsertProjectLocally(renamed);

    const QVariantMap fields{{QStringLiteral("name"), normalized},
                             {QStringLiteral("nameSortKey"), normalized},
                             {QStringLiteral("updatedAt"), QVariant::fromValue(Timestamp::fromDateTime(now))}};
    const bool stored = co_await CRUDFirestore::instance().updateDocument(QStringLiteral("Projects"), fields, projectId);
    if (!stored) {
        _upsertProjectLocally(*existing);
        co_return false;
    }
    co_return true;
}

QCoro::Task<ProjectOpenAccessResult> ControllerDashboard::checkAccessForOpen(ProjectModel project)
{
    const QString userId = _currentMemberUid().value_or(QString());
    const bool isMember = !userId.isEmpty() && project.memberUids.contains(userId);
    // Staff may open projects they do not belong to; the editor permission
    // decides later.
    if (!isMember)
        co_return ProjectOpenAccessResult{ProjectOpenAccessStatus::allowed, project};
    // A member's access is confirmed by the server and not by the local list, so being offline
    // gives unavailable and not a refusal. A missing isOnline hook counts as offline.
    if (!m_deps.isOnline || !m_deps.isOnline())
        co_return ProjectOpenAccessResult{ProjectOpenAccessStatus::unavailable, std::nullopt};

    const FirestoreDocumentRead read = co_await m_deps.readProjectFromServer(project.uid);
    std::optional<ProjectModel> live;
    if (read.status == FirestoreDocumentReadStatus::found && read.data) {
        try {
            live = ProjectModel::fromMap(*read.data);
            // The path the caller already has is kept in place of whatever the server document
            // holds.
            live->localDiskPath = project.localDiskPath;
        } catch (const std::exception &error) {
            log(QStringLiteral("ControllerDashboard.checkAccessForOpen: ") + errorWithStack(errorText(error)));
            co_return ProjectOpenAccessResult{ProjectOpenAccessStatus::unavailable, std::nullopt};
        }
    }
    // A document the member may no longer read is treated like a deleted one, while a failed read
    // is reported separately so that the two can be told apart.
    const bool gone = read.status == FirestoreDocumentReadStatus::missing ||
                      read.status == FirestoreDocumentReadStatus::permissionDenied;
    const bool failed = read.status == FirestoreDocumentReadStatus::failed;
    const ProjectOpenAccessStatus status = ProjectOpenAccessHelper::statusForOpen(
        live ? live->memberUids : QStringList(), userId, gone, failed);
    if (status != ProjectOpenAccessStatus::allowed)
        co_return ProjectOpenAccessResult{status, std::nullopt};
    // Puts the copy just read into the recent list, so changes made elsewhere show up there, and a
    // project known only from a search is added.
    _upsertProjectLocally(*live);
    co_return ProjectOpenAccessResult{ProjectOpenAccessStatus::allowed, live};
}

void ControllerDashboard::cancelStream()
{
    // Stops a delayed notification or search that has not fired yet. The destructor relies on
    // this, and calling it again only meets empty handles.
    m_searchNotifyTimer.cancel();
    m_searchNotifyTimer = TimerHandle();
    m_searchRunTimer.cancel();
    m_searchRunTimer = TimerHandle();
}

} // namespace orvane
