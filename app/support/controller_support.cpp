/*
 * Keeps the state of support chats for customers and staff: the paged ticket list, the selected
 * ticket with its live messages, and the sending of replies and status changes. Public calls first
 * run syncUser where a changed account matters; a change raises m_generation, and coroutines
 * compare the value they captured after a wait to drop results meant for the previous user.
 * Selecting a ticket stops the old lock session, opens the message stream, starts a new lock
 * session and then clears the unread counter. Sends and status changes show locally first and are
 * rolled back when the store refuses them.
 */
#include "app/support/controller_support.h"

#include "app/account/controller_account.h"
#include "app/remote/chat_attachment_helper.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/notifications_helper.h"
#include "app/project/controller_dashboard.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/services.h"
#include "app/support/support_attachment_uploader.h"
#include "app/support/support_ticket_helper.h"
#include "app/support/support_ticket_lock_helper.h"

#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace orvane {

namespace {

const QString kTicketsPath = SupportTicketHelper::kTicketsPath;
const QString kMessages = QStringLiteral("Messages");

// Braces are left out because the id serves both as a document id and as a folder name in
// attachment paths.
QString newSupportId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QCoro::Task<std::optional<ProjectModel>> fetchSupportProject(QString projectId)
{
    if (projectId.isEmpty())
        co_return std::nullopt;
    const QString collection = QStringLiteral("Projects");
    const auto document = co_await CRUDFirestore::instance().getDocument(collection, projectId);
    if (!document)
        co_return std::nullopt;
    // Only the uid, name and support tier are filled in; the other fields keep their defaults, so
    // the result is not a full project record.
    ProjectModel project;
    project.uid = projectId;
    project.name = document->value(QStringLiteral("name")).toString();
    project.supportTier = SupportTiers::fromString(document->value(QStringLiteral("supportTier")).toString());
    co_return project;
}

QCoro::Task<void> notifySupport(QString title)
{
    try {
        co_await NotificationsHelper::instance().sendNotification(title);
    } catch (...) {
        // A failed notification ends here as a log line; the message it announces is already
        // stored by then.
        log(QStringLiteral("ControllerSupport.notify: ") + errorText(std::current_exception()));
    }
}

} // namespace

ControllerSupport::Dependencies ControllerSupport::Dependencies::defaults()
{
    // The callbacks look up the account and dashboard controllers when they are called, not here,
    // so building a ControllerSupport does not need either of them yet.
    Dependencies deps;
    deps.currentUser = [] { return appContainer().read<ControllerAccount>().user(); };
    deps.signedInUid = [] { return QString(); };
    deps.uploader = SupportAttachmentUploader::fileStore();
    deps.fetchProject = [](QString id) { return fetchSupportProject(std::move(id)); };
    deps.dashboardProjects = [] { return appContainer().read<ControllerDashboard>().projects(); };
    deps.syncSubscriptions = [](QString projectId) {
        spawn(Services::instance().syncOrvaneSubscriptions(projectId), QStringLiteral("syncOrvaneSubscriptions"));
    };
    deps.notify = [](QString title, bool, QString) {
        spawn(notifySupport(title), QStringLiteral("ControllerSupport.notify"));
    };
    return deps;
}

ControllerSupport::ControllerSupport() : ControllerSupport(Dependencies::defaults()) {}

ControllerSupport::ControllerSupport(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

ControllerSupport::~ControllerSupport()
{
    // Stopped directly rather than through stopTicketLockSession, which is a coroutine that a
    // destructor cannot await.
    m_lockSubscription.cancel();
    m_messagesSubscription.cancel();
    m_heartbeatTimer.cancel();
    unregisterLifecyclePauseHook();
}

// --- user and roles ----------------------------------------------------------

QString ControllerSupport::userId() const
{
    // An empty string stands for nobody signed in: no callback, no user, or a user without
    // provider data. Callers test for it before using the uid as an owner or sender.
    const auto user = m_deps.currentUser ? m_deps.currentUser() : std::nullopt;
    return user && user->userProvider ? user->userProvider->uid : QString();
}

UserRole ControllerSupport::userRole() const
{
    const auto user = m_deps.currentUser ? m_deps.currentUser() : std::nullopt;
    // With no user the role falls back to member, so a signed-out session gets no staff rights.
    return user ? user->userRole : UserRole::member;
}

bool ControllerSupport::isSupportStaff() const
{
    const UserRole role = userRole();
    return role == UserRole::dev || role == UserRole::admin || role == UserRole::superAdmin;
}

bool ControllerSupport::isAdministrator() const
{
    // A dev is support staff but not an administrator. The difference matters for ticket locks: a
    // dev needs the lock to reply, an administrator does not.
    const UserRole role = userRole();
    return role == UserRole::admin || role == UserRole::superAdmin;
}

// Both conditions must hold. A staff member who has the other access mode set is treated as a
// customer here: the list is limited to their own tickets and their messages are not marked as
// staff.
bool ControllerSupport::isStaffMode() const { return m_accessMode == SupportAccessMode::staff && isSupportStaff(); }

bool ControllerSupport::canSendStaffReply() const
{
    // Customers and administrators are never held back by the lock, so m_holdsTicketLock only
    // decides for a dev in staff mode.
    if (!isStaffMode() || isAdministrator())
        return true;
    return m_holdsTicketLock;
}

bool ControllerSupport::isSupportTicketViewOnly() const
{
    // Not the plain opposite of canSendStaffReply. For a dev without the lock on a ticket that
    // nobody actively holds, both return false: a reply is not allowed yet, but the ticket is not
    // shown as taken by someone else either.
    if (m_accessMode != SupportAccessMode::staff || !isSupportStaff() || isAdministrator() || m_holdsTicketLock)
        return false;
    return m_ticketLock.hasActiveHolder(nowMicros());
}

QString ControllerSupport::activeSupportLockHolderName() const
{
    // A missing or blank name must still give a readable sentence, since sendMessage puts it in
    // front of " is replying on this ticket."
    const QString name = m_ticketLock.supportLockDisplayName.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("Another teammate") : name;
}

void ControllerSupport::onSignedInUserChanged() { syncUser(); }

void ControllerSupport::syncUser()
{
    // The first call only records the uid, as there is no earlier session to clear. Later a
    // different uid resets the state, and signing out counts as different: "a" to "" resets, "a"
    // to "a" returns. The new uid is stored before the reset, so a listener that calls back in
    // during notifyListeners finds it equal and does not reset again.
    const QString uid = userId();
    if (m_sessionUserId && *m_sessionUserId == uid)
        return;
    const bool hadUser = m_sessionUserId.has_value();
    m_sessionUserId = uid;
    if (hadUser)
        resetForNewUser();
}

void ControllerSupport::resetForNewUser()
{
    // Raised before anything is cleared: a coroutine that resumes later sees that its captured
    // number no longer matches and leaves the new user's state alone.
    ++m_generation;
    spawn(stopTicketLockSession(), QStringLiteral("ControllerSupport.stopTicketLockSession"));
    m_messagesSubscription.cancel();
    m_tickets.clear();
    m_messages.clear();
    m_selectedProjectId.reset();
    m_selectedTicketId.reset();
    m_statusFilter.reset();
    m_cursor.reset();
    m_pendingTicketIds.clear();
    m_projectCache.clear();
    // A page load from the old session returns at its generation check without lowering this flag.
    // Left true, it would make loadMoreTickets and reloadTicketsFromTop return at once for the new
    // user.
    m_isLoadingTickets = false;
    m_isLoadingMoreTickets = false;
    m_hasMoreTickets = true;
    notifyListeners();
}

Timestamp ControllerSupport::nowTimestamp() const
{
    return Timestamp::fromMillisecondsSinceEpoch(Clock::instance().nowMs());
}

// The clock counts milliseconds, so the last three digits are always zero: 1500 ms gives 1500000.
qint64 ControllerSupport::nowMicros() const { return Clock::instance().nowMs() * 1000; }

// Returns -1 when the ticket is not loaded. An index holds only until the list changes, and
// sorting, reloading and removal can all happen during a wait, so look it up again after a
// co_await instead of keeping it.
int ControllerSupport::indexOfTicket(const QString &ticketId) const
{
    for (int i = 0; i < m_tickets.size(); ++i) {
        if (m_tickets[i].id == ticketId)
            return i;
    }
    return -1;
}

// --- mode and lists ------------------------------------------------------------

void ControllerSupport::setAccessMode(SupportAccessMode mode)
{
    syncUser();
    if (mode == m_accessMode)
        return;
    // Changing the mode empties the list and drops the selection but loads nothing; the tickets of
    // the new mode arrive with the next watchTickets or page load.
    m_accessMode = mode;
    m_selectedProjectId.reset();
    m_selectedTicketId.reset();
    m_statusFilter.reset();
    m_tickets.clear();
    m_messages.clear();
    m_cursor.reset();
    m_hasMoreTickets = true;
    cancelStreams();
    notifyListeners();
}

void ControllerSupport::watchTickets()
{
    // No subscription is kept on the ticket list itself. What is cancelled is the message stream
    // and the lock session; the tickets are read once, and later changes need another load.
    cancelStreams();
    spawn(loadTicketsPage(true), QStringLiteral("ControllerSupport.loadTicketsPage"));
}

// Called in three ways. With refresh alone it empties the list, raises m_isLoadingTickets and
// reads the first page. With (false, true) it appends the page after m_cursor and leaves the
// loading flag to loadMoreTickets. With (true, true, true) it reads the first page again while the
// old rows stay visible until the new ones replace them.
QCoro::Task<void> ControllerSupport::loadTicketsPage(bool refresh, bool forPagination,
                                                     bool preserveListUntilReloaded)
{
    syncUser();
    const quint64 generation = m_generation;
    const QString uid = userId();
    const bool staffMode = isStaffMode();
    // A customer's query is narrowed by owner, and without a uid there is no owner to narrow it
    // by, so the list is emptied without asking the store. Staff go on, as their query has no
    // owner.
    if (!staffMode && uid.isEmpty()) {
        m_tickets.clear();
        m_isLoadingTickets = false;
        m_hasMoreTickets = false;
        notifyListeners();
        co_return;
    }

    // Tickets created here that no reload has returned yet. The store's answer may not contain
    // them, and without this copy a refresh during their write would make them vanish from the
    // list.
    QList<SupportTicketModel> setAside;
    if (refresh) {
        for (const SupportTicketModel &ticket : std::as_const(m_tickets)) {
            if (m_pendingTicketIds.contains(ticket.id))
                setAside.append(ticket);
        }
        if (!preserveListUntilReloaded)
            m_tickets.clear();
        m_cursor.reset();
        m_hasMoreTickets = true;
        if (!forPagination) {
            m_isLoadingTickets = true;
            notifyListeners();
        }
    } else if (!m_hasMoreTickets) {
        co_return;
    }

    // Arguments are made before the wait: temporaries inside an awaited
    // expression are not safe with this compiler's coroutines.
    std::optional<QString> owner;
    // Customers are limited to their own tickets and ignore the status filter; staff pass no owner
    // and may filter by status.
    if (!staffMode)
        owner = uid;
    std::optional<DocumentSnapshot> cursor;
    if (!refresh)
        cursor = m_cursor;
    std::optional<SupportTicketStatus> status;
    if (staffMode)
        status = m_statusFilter;
    const auto page = co_await SupportTicketHelper::fetchPage(owner, cursor, status);
    if (generation != m_generation)
        co_return;

    // A missing page and an empty one are treated alike: tickets set aside are put back after a
    // refresh, and paging stops until a refresh, a mode change or a new user sets m_hasMoreTickets
    // again.
    if (!page || page->docs.isEmpty()) {
        if (refresh && !setAside.isEmpty())
            m_tickets = setAside;
        m_hasMoreTickets = false;
    } else {
        const QList<SupportTicketModel> loaded = SupportTicketHelper::parseTickets(page->docs);
        if (refresh) {
            QSet<QString> returned;
            for (const SupportTicketModel &ticket : loaded)
                returned.insert(ticket.id);
            // Once the store returns a pending ticket, its copy wins and the id is no longer
            // protected. With P pending and a page of A and B, the merged list holds P, A and B;
            // when a later page contains P, only the store's P is kept.
            for (const QString &id : returned)
                m_pendingTicketIds.remove(id);
            QList<SupportTicketModel> merged;
            for (const SupportTicketModel &ticket : std::as_const(setAside)) {
                if (!returned.contains(ticket.id))
                    merged.append(ticket);
            }
            merged.append(loaded);
            SupportTicketHelper::sortForDesk(merged);
            m_tickets = merged;
        } else {
            // A ticket may already be listed, for example one that ensureTicketForProject put in
            // front. With A and B loaded and a page of B and C, only C is added, and the sort runs
            // only because something was added.
            bool appended = false;
            for (const SupportTicketModel &ticket : loaded) {
                if (indexOfTicket(ticket.id) < 0) {
                    m_tickets.append(ticket);
                    appended = true;
                }
            }
            if (appended)
                SupportTicketHelper::sortForDesk(m_tickets);
        }
        // The page's last document stays the cursor even when some of its
        // documents could not be read.
        m_cursor = page->lastDocument;
        m_hasMoreTickets = page->hasMore;
        // Spawned rather than awaited, so the tickets appear without waiting for their projects to
        // be fetched.
        spawn(prefetchTicketProjects(), QStringLiteral("ControllerSupport.prefetchTicketProjects"));
        // A customer with nothing open gets the first ticket, within the selected project if there
        // is one. Staff choose for themselves, since opening a ticket also starts a lock session
        // and resets its unread counter.
        if (refresh && !staffMode && !m_selectedTicketId && !m_tickets.isEmpty()) {
            const QList<SupportTicketModel> candidates =
                m_selectedProjectId ? ticketsForProject(*m_selectedProjectId) : m_tickets;
            if (!candidates.isEmpty())
                selectTicket(candidates.first().id);
        }
    }
    if (!forPagination)
        m_isLoadingTickets = false;
    notifyListeners();
}

QCoro::Task<void> ControllerSupport::loadMoreTickets()
{
    // A reload from the top has reset the cursor: a page asked now would
    // read the first page again.
    if (m_isLoadingTickets || m_isLoadingMoreTickets || m_isReloadingFromTop || !m_hasMoreTickets)
        co_return;
    m_isLoadingMoreTickets = true;
    notifyListeners();
    // Caught here so that the flag below is lowered after a failure too; otherwise it would stay
    // true and block further paging.
    try {
        co_await loadTicketsPage(false, true);
    } catch (...) {
        log(QStringLiteral("ControllerSupport.loadMoreTickets: ") + errorText(std::current_exception()));
    }
    m_isLoadingMoreTickets = false;
    notifyListeners();
}

QCoro::Task<void> ControllerSupport::reloadTicketsFromTop()
{
    if (m_isLoadingTickets || m_isLoadingMoreTickets || m_isReloadingFromTop)
        co_return;
    m_isReloadingFromTop = true;
    try {
        // m_isLoadingTickets stays untouched in this form, so m_isReloadingFromTop is what keeps
        // loadMoreTickets and a second reload out while the cursor is reset.
        co_await loadTicketsPage(true, true, true);
    } catch (...) {
        log(QStringLiteral("ControllerSupport.reloadTicketsFromTop: ") + errorText(std::current_exception()));
    }
    m_isReloadingFromTop = false;
}

void ControllerSupport::renewSelectedTicket()
{
    if (!m_selectedTicketId)
        return;
    // Goes past selectTicket, which ignores the ticket already selected: the point is to reopen
    // the message stream and the lock session for that same ticket.
    spawn(runSelectTicket(*m_selectedTicketId), QStringLiteral("ControllerSupport.renewSelectedTicket"));
}

void ControllerSupport::setStatusFilter(std::optional<SupportTicketStatus> status)
{
    if (m_accessMode != SupportAccessMode::staff || !isSupportStaff() || status == m_statusFilter)
        return;
    // The filter belongs to the query, not to the loaded rows, so changing or clearing it means
    // reading again from the first page.
    m_statusFilter = status;
    spawn(loadTicketsPage(true), QStringLiteral("ControllerSupport.loadTicketsPage"));
}

void ControllerSupport::selectProject(std::optional<QString> projectId)
{
    syncUser();
    spawn(stopTicketLockSession(), QStringLiteral("ControllerSupport.stopTicketLockSession"));
    m_selectedProjectId = projectId;
    m_selectedTicketId.reset();
    m_messages.clear();
    m_messagesSubscription.cancel();
    reconcileSubscriptions(projectId);
    notifyListeners();
}

void ControllerSupport::reconcileSubscriptions(const std::optional<QString> &projectId)
{
    // No selected project is passed on as an empty string, so the callback is told about a
    // deselection as well.
    if (m_deps.syncSubscriptions)
        m_deps.syncSubscriptions(projectId.value_or(QString()).trimmed());
}

void ControllerSupport::selectTicket(const QString &ticketId)
{
    // Selecting the open ticket again must not empty its chat and restart its stream.
    if (m_selectedTicketId == ticketId)
        return;
    spawn(runSelectTicket(ticketId), QStringLiteral("ControllerSupport.selectTicket"));
}

QCoro::Task<void> ControllerSupport::selectTicketAndWait(QString ticketId)
{
    if (m_selectedTicketId == ticketId)
        co_return;
    co_await runSelectTicket(ticketId);
}

QCoro::Task<void> ControllerSupport::runSelectTicket(QString ticketId)
{
    syncUser();
    const quint64 generation = m_generation;
    // The old lock session is stopped before m_selectedTicketId changes. The user may change
    // during this wait, hence the check before anything is written.
    co_await stopTicketLockSession();
    if (generation != m_generation)
        co_return;
    m_selectedTicketId = ticketId;
    // A ticket that is not in the loaded pages can still be opened; its project is then unknown
    // here, and the selected project stays as it was.
    if (const int index = indexOfTicket(ticketId); index >= 0) {
        m_selectedProjectId = m_tickets[index].projectId;
        reconcileSubscriptions(m_selectedProjectId);
    }
    m_messagesSubscription.cancel();
    m_messages.clear();
    // The stream callback can run after this object is gone, so it holds a guarded pointer. It
    // also carries the generation and ticket id it was opened for, which lets onMessagesSnapshot
    // drop a late snapshot of another ticket.
    QPointer<ControllerSupport> self(this);
    auto onMessages = [self, generation, ticketId](const QList<QVariantMap> &documents) {
        if (self)
            self->onMessagesSnapshot(generation, ticketId, documents);
    };
    // The customer's program never receives staff notes: it asks only for
    // the messages meant for it, which is also all the store lets it list.
    const QList<QueryCondition> forCustomer{{QStringLiteral("staffOnly"), false, QueryType::isEqualTo}};
    m_messagesSubscription = CRUDFirestore::instance().streamDocumentsConditions(
        kTicketsPath + QLatin1Char('/') + ticketId + QLatin1Char('/') + kMessages,
        isSupportStaff() ? QList<QueryCondition>() : forCustomer, ConditionsStreamOptions(), std::move(onMessages),
        [](const StoreError &error) {
            log(QStringLiteral("ControllerSupport.messages stream: ") + error.text());
        });
    notifyListeners();
    co_await startTicketLockSession(ticketId);
    // Another ticket may have been opened while the lock session was starting. Going on would
    // clear the unread counter of a ticket that is no longer on screen.
    if (generation != m_generation || m_selectedTicketId != ticketId)
        co_return;
    co_await markTicketRead(ticketId);
}

void ControllerSupport::onMessagesSnapshot(quint64 generation, const QString &ticketId,
                                           const QList<QVariantMap> &documents)
{
    if (generation != m_generation || m_selectedTicketId != ticketId)
        return;
    QList<SupportMessageModel> received;
    QSet<QString> ids;
    for (const QVariantMap &document : documents) {
        try {
            received.append(SupportMessageModel::fromMap(document));
            // Recorded only after the document was parsed, so if the stored copy is unreadable, a
            // local copy of the same message is kept by the merge below.
            ids.insert(received.last().id);
        } catch (...) {
            // One unreadable message must not freeze the whole chat.
            log(QStringLiteral("ControllerSupport.messages: skipped ") +
                document.value(QStringLiteral("uid")).toString() + QStringLiteral(" — ") +
                errorText(std::current_exception()));
        }
    }
    // A snapshot can arrive before a message that sendMessage has just appended is stored.
    // Messages it lacks are carried over, while for an id found in both the stored version
    // replaces the local one.
    for (const SupportMessageModel &message : std::as_const(m_messages)) {
        if (!ids.contains(message.id))
            received.append(message);
    }
    // The stable sort keeps messages with the same createdAt in their merged order, so they do not
    // swap places from one snapshot to the next.
    std::stable_sort(received.begin(), received.end(),
                     [](const SupportMessageModel &a, const SupportMessageModel &b) { return a.createdAt < b.createdAt; });
    m_messages = received;
    notifyListeners();
}

QCoro::Task<void> ControllerSupport::markTicketRead(QString ticketId)
{
    // Each side has its own counter: staff clear unreadCount, which customer messages raise, and
    // the customer clears ownerUnreadCount, which staff replies raise.
    const bool staff = isStaffMode();
    const QString counter = staff ? QStringLiteral("unreadCount") : QStringLiteral("ownerUnreadCount");
    if (const int index = indexOfTicket(ticketId); index >= 0) {
        SupportTicketModel &ticket = m_tickets[index];
        // A loaded ticket with nothing unread saves a write. For a ticket that is not loaded the
        // count is unknown, so the reset is sent anyway.
        if ((staff ? ticket.unreadCount : ticket.ownerUnreadCount) < 1)
            co_return;
        SupportTicketModel::Changes changes;
        if (staff)
            changes.unreadCount = 0;
        else
            changes.ownerUnreadCount = 0;
        ticket = ticket.copyWith(changes);
        notifyListeners();
    }
    const QVariantMap reset{{counter, 0}};
    co_await CRUDFirestore::instance().updateDocument(kTicketsPath, reset, ticketId);
}

QList<SupportTicketModel> ControllerSupport::ticketsForProject(const QString &projectId) const
{
    QList<SupportTicketModel> found;
    for (const SupportTicketModel &ticket : m_tickets) {
        if (ticket.projectId == projectId)
            found.append(ticket);
    }
    return found;
}

QStringList ControllerSupport::ticketProjectIds() const
{
    // Distinct ids in list order, without empty ones: tickets of P1, P2, P1 and one without a
    // project give P1, P2.
    QStringList ids;
    for (const SupportTicketModel &ticket : m_tickets) {
        if (!ticket.projectId.isEmpty() && !ids.contains(ticket.projectId))
            ids.append(ticket.projectId);
    }
    return ids;
}

std::optional<SupportTicketModel> ControllerSupport::selectedTicket() const
{
    if (!m_selectedTicketId)
        return std::nullopt;
    // A ticket can be selected without being in the loaded pages; the result is then empty
    // although m_selectedTicketId is set.
    if (const int index = indexOfTicket(*m_selectedTicketId); index >= 0)
        return m_tickets[index];
    return std::nullopt;
}

std::optional<ProjectModel> ControllerSupport::projectForId(const QString &projectId) const
{
    if (projectId.isEmpty())
        return std::nullopt;
    // Answers from memory only, fetched projects first and then the dashboard's. ensureProject is
    // the variant that goes on to fetch.
    if (const auto it = m_projectCache.constFind(projectId); it != m_projectCache.cend())
        return it.value();
    if (m_deps.dashboardProjects) {
        for (const ProjectModel &project : m_deps.dashboardProjects()) {
            if (project.uid == projectId)
                return project;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<ProjectModel>> ControllerSupport::ensureProject(QString projectId)
{
    if (auto known = projectForId(projectId))
        co_return known;
    if (projectId.isEmpty() || !m_deps.fetchProject)
        co_return std::nullopt;
    const quint64 generation = m_generation;
    auto fetched = co_await m_deps.fetchProject(projectId);
    // A result that arrives after a user change is still returned to the caller but stays out of
    // the new user's cache.
    if (fetched && generation == m_generation) {
        m_projectCache.insert(projectId, *fetched);
        notifyListeners();
    }
    co_return fetched;
}

QCoro::Task<void> ControllerSupport::prefetchTicketProjects()
{
    if (!isStaffMode() || !m_deps.fetchProject)
        co_return;
    const quint64 generation = m_generation;
    bool cached = false;
    // Works through a copy of the ids, so the ticket list may change during the waits. Projects
    // are fetched one after another, and listeners are told once at the end instead of after each
    // one.
    for (const QString &projectId : ticketProjectIds()) {
        if (m_projectCache.contains(projectId))
            continue;
        auto project = co_await m_deps.fetchProject(projectId);
        if (generation != m_generation)
            co_return;
        if (project) {
            m_projectCache.insert(projectId, *project);
            cached = true;
        }
    }
    if (cached)
        notifyListeners();
}

// Finds or creates the customer's ticket for a project in three steps: an unclosed ticket already
// loaded, then one found in the store, then a new one. An empty result means nobody is signed in,
// the user changed while waiting, or the write failed.
QCoro::Task<std::optional<SupportTicketModel>> ControllerSupport::ensureTicketForProject(ProjectModel project,
                                                                                        SupportTier tier)
{
    syncUser();
    const quint64 generation = m_generation;
    const QString uid = userId();
    if (uid.isEmpty())
        co_return std::nullopt;
    for (const SupportTicketModel &ticket : ticketsForProject(project.uid)) {
        if (ticket.status != SupportTicketStatus::closed)
            co_return ticket;
    }
    // The loaded list holds only some pages, so the store is asked before creating; otherwise a
    // project whose ticket lies further down would get a second one.
    auto active = co_await SupportTicketHelper::findActiveTicketForProject(uid, project.uid);
    if (generation != m_generation)
        co_return std::nullopt;
    if (active) {
        if (indexOfTicket(active->id) < 0) {
            m_tickets.prepend(*active);
            notifyListeners();
        }
        co_return active;
    }

    SupportTicketModel ticket;
    ticket.id = newSupportId();
    const Timestamp now = nowTimestamp();
    ticket.projectId = project.uid;
    ticket.projectName = project.name;
    ticket.ownerUid = uid;
    ticket.status = SupportTicketStatus::open;
    // A premium project makes the ticket premium whatever tier was passed in; for other projects
    // the caller's tier is used.
    ticket.tier = project.supportTier == SupportTier::premium ? SupportTier::premium : tier;
    ticket.subject = QStringLiteral("Support");
    ticket.createdAt = now;
    ticket.updatedAt = now;
    // Marked before the write starts, so a refresh running meanwhile sets the ticket aside instead
    // of dropping it. After a successful write the mark stays until a reload returns the ticket.
    m_pendingTicketIds.insert(ticket.id);
    m_tickets.prepend(ticket);
    notifyListeners();
    const QVariantMap document = ticket.toMap();
    const auto written = co_await CRUDFirestore::instance().setDocument(kTicketsPath, document, ticket.id);
    if (generation != m_generation)
        co_return std::nullopt;
    if (written)
        co_return ticket;
    // The write failed, so both the mark and the row go. The row is looked up again because the
    // list may have been reordered during the wait.
    m_pendingTicketIds.remove(ticket.id);
    if (const int index = indexOfTicket(ticket.id); index >= 0)
        m_tickets.removeAt(index);
    notifyListeners();
    co_return std::nullopt;
}

// --- messages ------------------------------------------------------------------

QString ControllerSupport::messagePreview(const QString &body, const QList<MessageAttachmentModel> &attachments)
{
    // The preview never exceeds 80 characters: a body of 80 is kept whole, one of 81 is cut to 77
    // plus three dots. Without text a single attachment shows its file name, and several show
    // their number, as in "3 attachments".
    if (!body.isEmpty())
        return body.size() <= 80 ? body : body.left(77) + QStringLiteral("...");
    if (attachments.size() == 1)
        return attachments.first().fileName;
    return QString::number(attachments.size()) + QStringLiteral(" attachments");
}

// The returned string is an error text for the user; an empty result means that all files are
// stored. Files go up one by one and the first failure ends the loop, so `uploaded` is complete
// only on success.
QCoro::Task<std::optional<QString>> ControllerSupport::uploadPendingAttachments(
    const QList<ChatPendingAttachmentModel> &pending, const QString &ticketId, const QString &messageId,
    QList<MessageAttachmentModel> &uploaded)
{
    for (const ChatPendingAttachmentModel &file : pending) {
        const QFileInfo info(file.localPath);
        if (!info.isFile() || !info.isReadable())
            co_return QStringLiteral("Could not read ") + file.fileName + QLatin1Char('.');
        const QString path = QStringLiteral("Support/") + ticketId + QStringLiteral("/Messages/") + messageId +
                             QLatin1Char('/') + ChatAttachmentHelper::sanitizeFileName(file.fileName);
        std::optional<QString> url;
        // Without an uploader the url stays empty and the file is reported as not uploaded.
        if (m_deps.uploader)
            url = co_await m_deps.uploader->uploadFile(file.localPath, file.mimeType, path);
        if (!url)
            co_return QStringLiteral("Could not upload ") + file.fileName + QStringLiteral(". Check your connection.");
        MessageAttachmentModel attachment;
        attachment.id = file.id;
        attachment.fileName = file.fileName;
        attachment.mimeType = file.mimeType;
        attachment.sizeBytes = file.sizeBytes;
        attachment.storageUrl = *url;
        attachment.storagePath = path;
        uploaded.append(attachment);
    }
    co_return std::nullopt;
}

// Applies to the loaded ticket what sendMessage then writes to the store, so the list shows the
// new message at once. The counter raised is the other side's: a customer's message takes
// unreadCount from 0 to 1, a staff reply raises ownerUnreadCount. The sort comes last because it
// can move the ticket away from `index`.
void ControllerSupport::patchTicketAfterMessage(const SupportMessageModel &message)
{
    const int index = indexOfTicket(message.ticketId);
    if (index < 0)
        return;
    const SupportTicketModel &ticket = m_tickets[index];
    SupportTicketModel::Changes changes;
    changes.updatedAt = message.createdAt;
    changes.lastMessageAt = message.createdAt;
    changes.lastMessagePreview = messagePreview(message.body, message.attachments);
    if (message.isStaff)
        changes.ownerUnreadCount = ticket.ownerUnreadCount + 1;
    else
        changes.unreadCount = ticket.unreadCount + 1;
    m_tickets[index] = ticket.copyWith(changes);
    SupportTicketHelper::sortByActivity(m_tickets);
}

// Checks the input, uploads the attachments, shows the message, then writes the message and the
// ticket's summary. A returned string is an error to show. An empty result means there is nothing
// to report, which includes a user change during a wait, so it does not prove that the message was
// stored.
QCoro::Task<std::optional<QString>> ControllerSupport::sendMessage(QString body,
                                                                   QList<ChatPendingAttachmentModel> attachments,
                                                                   QString ticketId)
{
    syncUser();
    const quint64 generation = m_generation;
    const QString text = body.trimmed();
    if (text.isEmpty() && attachments.isEmpty())
        co_return QStringLiteral("Message cannot be empty.");
    const auto user = m_deps.currentUser ? m_deps.currentUser() : std::nullopt;
    const QString uid = userId();
    if (uid.isEmpty())
        co_return QStringLiteral("Sign in to send messages.");
    if (isStaffMode() && !canSendStaffReply())
        co_return activeSupportLockHolderName() + QStringLiteral(" is replying on this ticket.");
    if (const auto selected = selectedTicket(); selected && selected->status == SupportTicketStatus::closed)
        co_return QStringLiteral("This ticket is closed. Ask support to reopen it if you still need help.");

    // The id is needed before the upload because the attachment paths contain it. The time is
    // taken here too, so a slow upload does not shift the message's place in the chat.
    const QString messageId = newSupportId();
    const Timestamp time = nowTimestamp();
    const bool staff = isStaffMode();
    QList<MessageAttachmentModel> uploaded;
    const std::optional<QString> failure = co_await uploadPendingAttachments(attachments, ticketId, messageId, uploaded);
    if (failure)
        co_return failure;
    if (generation != m_generation)
        co_return std::nullopt;

    SupportMessageModel message;
    message.id = messageId;
    message.ticketId = ticketId;
    message.senderUid = uid;
    const QString displayName = user && user->userProvider ? user->userProvider->displayName : QString();
    message.senderName = displayName.isEmpty() ? QStringLiteral("User") : displayName;
    message.body = text;
    message.createdAt = time;
    message.isStaff = staff;
    message.attachments = uploaded;
    const QString preview = messagePreview(text, uploaded);

    const auto selectedBefore = selectedTicket();
    const std::optional<SupportTicketStatus> statusBefore =
        selectedBefore ? std::optional(selectedBefore->status) : std::nullopt;
    // The ticket as it was, to put back whole if the send fails.
    const int indexBefore = indexOfTicket(ticketId);
    const std::optional<SupportTicketModel> ticketBefore =
        indexBefore >= 0 ? std::optional(m_tickets[indexBefore]) : std::nullopt;

    // Shown before the write is confirmed. The stream later delivers the same id, and the merge in
    // onMessagesSnapshot then replaces this copy instead of showing the message twice.
    m_messages.append(message);
    patchTicketAfterMessage(message);
    notifyListeners();

    try {
        const QVariantMap document = message.toMap();
        const auto written = co_await CRUDFirestore::instance().setSubcollectionDocument(document, messageId,
                                                                                        kTicketsPath, ticketId, kMessages);
        // Thrown so that a refused write takes the same rollback path as an exception from the
        // store.
        if (!written)
            throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("Could not send message"));
        if (generation != m_generation)
            co_return std::nullopt;
        // The first staff reply moves an open ticket to in progress; a ticket in another status
        // keeps it, and customer messages never change it.
        const bool becomesInProgress = staff && statusBefore == SupportTicketStatus::open;
        // The store adds to the counter itself instead of receiving a number computed here. If two
        // messages are sent at once while it stands at 2, it ends at 4; two writes of a locally
        // computed 3 would lose one.
        QVariantMap update{
            {QStringLiteral("lastMessageAt"), QVariant(time)},
            {QStringLiteral("updatedAt"), QVariant(time)},
            {QStringLiteral("lastMessagePreview"), preview},
            {staff ? QStringLiteral("ownerUnreadCount") : QStringLiteral("unreadCount"),
             QVariant::fromValue(FieldValue::increment(1))},
        };
        if (becomesInProgress)
            update.insert(QStringLiteral("status"), SupportTicketStatuses::toWire(SupportTicketStatus::inProgress));
        co_await CRUDFirestore::instance().updateDocument(kTicketsPath, update, ticketId);
        if (generation != m_generation)
            co_return std::nullopt;
        if (becomesInProgress) {
            if (const int index = indexOfTicket(ticketId); index >= 0) {
                SupportTicketModel::Changes changes;
                changes.status = SupportTicketStatus::inProgress;
                m_tickets[index] = m_tickets[index].copyWith(changes);
                notifyListeners();
            }
        }
        if (m_selectedTicketId && m_deps.notify) {
            const QString projectName = selectedBefore ? selectedBefore->projectName : QString();
            m_deps.notify(QStringLiteral("Support · ") + projectName, !staff,
                          selectedBefore ? selectedBefore->ownerUid : QString());
        }
        co_return std::nullopt;
    } catch (...) {
        const QString failure = errorText(std::current_exception());
        // After a user change the lists belong to someone else, so nothing is rolled back.
        if (generation != m_generation)
            co_return failure;
        m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(),
                                        [&](const SupportMessageModel &m) { return m.id == messageId; }),
                         m_messages.end());
        // Restoring the whole copy takes back the preview, times and counter together. The
        // position is looked up again because patchTicketAfterMessage has sorted the list, and it
        // is sorted once more as the activity time has gone back.
        if (ticketBefore) {
            if (const int index = indexOfTicket(ticketId); index >= 0)
                m_tickets[index] = *ticketBefore;
            SupportTicketHelper::sortByActivity(m_tickets);
        }
        notifyListeners();
        co_return failure;
    }
}

QCoro::Task<std::optional<QString>> ControllerSupport::updateTicketStatus(SupportTicketStatus status,
                                                                          QString ticketId)
{
    syncUser();
    const quint64 generation = m_generation;
    if (m_accessMode != SupportAccessMode::staff || !isSupportStaff())
        co_return QStringLiteral("Only support staff can change ticket status.");
    const int index = indexOfTicket(ticketId);
    if (index < 0)
        co_return QStringLiteral("Ticket not found.");
    // A copy rather than a reference: the row is overwritten below, and this is what a failed
    // write puts back.
    const SupportTicketModel previous = m_tickets[index];
    if (previous.status == status)
        co_return std::nullopt;
    SupportTicketModel::Changes changes;
    changes.status = status;
    changes.updatedAt = nowTimestamp();
    m_tickets[index] = previous.copyWith(changes);
    notifyListeners();
    const QVariantMap update{{QStringLiteral("status"), SupportTicketStatuses::toWire(status)},
                             {QStringLiteral("updatedAt"), QVariant(*changes.updatedAt)}};
    const bool updated = co_await CRUDFirestore::instance().updateDocument(kTicketsPath, update, ticketId);
    if (generation != m_generation)
        co_return std::nullopt;
    const int now = indexOfTicket(ticketId);
    if (!updated) {
        if (now >= 0)
            m_tickets[now] = previous;
        notifyListeners();
        co_return QStringLiteral("Could not update ticket status.");
    }
    // Under a status filter the list may only hold matching tickets. With the filter on open,
    // closing a ticket removes its row, and if it was the selected one its chat is emptied and its
    // stream cancelled too.
    if (m_statusFilter && *m_statusFilter != status && now >= 0) {
        m_tickets.removeAt(now);
        if (m_selectedTicketId == ticketId) {
            m_selectedTicketId.reset();
            m_messages.clear();
            m_messagesSubscription.cancel();
        }
        notifyListeners();
    }
    co_return std::nullopt;
}

void ControllerSupport::cancelStreams()
{
    // The lock session is stopped in the background, so the caller goes on without waiting for it.
    // The ticket list and the selection are left for the caller to clear.
    spawn(stopTicketLockSession(), QStringLiteral("ControllerSupport.stopTicketLockSession"));
    m_messagesSubscription.cancel();
}

void ControllerSupport::dispose()
{
    unregisterLifecyclePauseHook();
    cancelStreams();
    cancelSupportUnreadBadgeWatch();
}

} // namespace orvane
