/*
 * Keeps two parts of the desk in step with live documents: a session that takes, renews and gives
 * back the reply lock on one ticket, and the flag behind the unread dot. Starting a session ends
 * the earlier one and listens to the ticket before asking for the lock, so the acquire result and
 * the snapshots both set m_holdsTicketLock, which decides whether the heartbeat runs. Two badge
 * streams feed one boolean each, and the dot is their "or". Stream callbacks that touch the
 * controller go through a QPointer, so one arriving after its destruction does nothing.
 */
#include "app/support/controller_support.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/backend/store_error.h"
#include "app/remote/crud_firestore.h"
#include "app/support/support_ticket_helper.h"
#include "app/support/support_ticket_lock_helper.h"

#include <QPointer>

// The reply lock session of the selected ticket and the unread dot: the
// parts of the desk that follow live documents rather than pages.
namespace orvane {

// --- reply lock ----------------------------------------------------------------

QCoro::Task<void> ControllerSupport::startTicketLockSession(QString ticketId)
{
    const QString uid = userId();
    if (!isStaffMode() || uid.isEmpty())
        co_return;
    // The earlier session must end before the fields below are overwritten, because they are the
    // only record of which ticket and user a held lock has to be released for.
    co_await stopTicketLockSession();
    m_lockTicketId = ticketId;
    m_lockUserId = uid;
    m_holdsTicketLock = false;
    m_ticketLock = SupportTicketLock{};
    QPointer<ControllerSupport> self(this);
    m_lockSubscription = CRUDFirestore::instance().streamDocument(
        SupportTicketHelper::kTicketsPath, ticketId,
        [self](const QVariantMap &map) {
            if (self)
                self->onTicketLockSnapshot(map);
        },
        [](const StoreError &error) {
            log(QStringLiteral("ControllerSupport.ticket lock stream: ") + error.text());
        });
    // An administrator counts as holder without asking the lock helper. No heartbeat starts, and
    // onTicketLockSnapshot leaves the flag alone for this role.
    if (isAdministrator()) {
        m_holdsTicketLock = true;
    } else {
        const auto user = m_deps.currentUser ? m_deps.currentUser() : std::nullopt;
        QString name = user && user->userProvider ? user->userProvider->displayName : QString();
        if (name.isEmpty())
            name = QStringLiteral("Support");
        const bool held = co_await SupportTicketLockHelper::instance().tryAcquireLock(name, ticketId, uid);
        // The session may have moved to another ticket or user, or ended, during the await. Its
        // answer must then not set the flag of the present session. self is tested first, since no
        // member may be read once the controller is gone.
        if (!self || m_lockTicketId != ticketId || m_lockUserId != uid)
            co_return;
        m_holdsTicketLock = held;
        if (held)
            startLockHeartbeat();
    }
    notifyListeners();
}

QCoro::Task<void> ControllerSupport::stopTicketLockSession()
{
    stopLockHeartbeat();
    // The session is moved into locals and the fields are emptied before the await. A second stop
    // then finds nothing to release, and a session started while the release is pending isn't
    // wiped when this one resumes.
    Subscription subscription = std::move(m_lockSubscription);
    const std::optional<QString> ticketId = std::exchange(m_lockTicketId, std::nullopt);
    const std::optional<QString> lockUserId = std::exchange(m_lockUserId, std::nullopt);
    const bool held = std::exchange(m_holdsTicketLock, false);
    m_ticketLock = SupportTicketLock{};
    subscription.cancel();
    if (ticketId && lockUserId && held)
        co_await SupportTicketLockHelper::instance().releaseLock(*ticketId, *lockUserId);
}

void ControllerSupport::onTicketLockSnapshot(const QVariantMap &map)
{
    // An empty map leaves the lock, the flag and the ticket list as they were and notifies nobody.
    if (map.isEmpty())
        return;
    SupportTicketLock incoming;
    try {
        incoming = SupportTicketLock::fromMap(map);
    } catch (...) {
        // An unreadable lock keeps the one seen before.
        log(QStringLiteral("ControllerSupport.ticket lock: ") + errorText(std::current_exception()));
        return;
    }
    m_ticketLock = m_ticketLock.mergeIncomingSnapshot(incoming);
    // Whether this user holds the lock is judged on the merged state at the present time, not on
    // the incoming map alone. When another holder shows up, the flag drops from true to false and
    // the heartbeat stops; the timer is touched only on such a change.
    if (m_lockUserId && !isAdministrator()) {
        const bool holds = m_ticketLock.holdsLockFor(*m_lockUserId, nowMicros());
        if (holds != m_holdsTicketLock) {
            m_holdsTicketLock = holds;
            if (holds)
                startLockHeartbeat();
            else
                stopLockHeartbeat();
        }
    }
    // The document's own uid names the ticket, with the session's ticket as fallback. A ticket
    // outside the loaded pages has no index, so only the lock state changes.
    const QString ticketId = map.contains(QStringLiteral("uid")) ? map.value(QStringLiteral("uid")).toString()
                                                                 : m_lockTicketId.value_or(QString());
    if (const int index = indexOfTicket(ticketId); index >= 0) {
        SupportTicketModel::Changes changes;
        changes.supportLockUid = incoming.supportLockUid;
        changes.supportLockDisplayName = incoming.supportLockDisplayName;
        changes.clearSupportLock = !incoming.hasActiveHolder(nowMicros());
        m_tickets[index] = m_tickets[index].copyWith(changes);
    }
    notifyListeners();
}

void ControllerSupport::startLockHeartbeat()
{
    // Both the acquire result and a snapshot can start the heartbeat, so the running timer is
    // cancelled first to leave just one.
    m_heartbeatTimer.cancel();
    if (!m_lockTicketId || !m_lockUserId || !m_holdsTicketLock)
        return;
    m_heartbeatTimer = Clock::instance().periodic(kHeartbeatMs, this, [this](const TimerHandle &) {
        spawn(sendLockHeartbeat(), QStringLiteral("ControllerSupport.sendLockHeartbeat"));
    });
}

QCoro::Task<void> ControllerSupport::sendLockHeartbeat()
{
    // A tick is skipped while a renewal is still pending. If one sent at 30 s takes 70 s, the
    // ticks at 60 s and 90 s return here and the one at 120 s sends the next.
    if (m_heartbeatInFlight || !m_lockTicketId || !m_lockUserId || !m_holdsTicketLock)
        co_return;
    m_heartbeatInFlight = true;
    QPointer<ControllerSupport> self(this);
    const bool renewed = co_await SupportTicketLockHelper::instance().renewHeartbeat(*m_lockTicketId, *m_lockUserId);
    if (!self)
        co_return;
    m_heartbeatInFlight = false;
    // A failed renewal gives up the lock locally. The flag is read again because a stop or a
    // snapshot during the await may have cleared it already.
    if (!renewed && m_holdsTicketLock) {
        m_holdsTicketLock = false;
        stopLockHeartbeat();
        notifyListeners();
    }
}

void ControllerSupport::stopLockHeartbeat() { m_heartbeatTimer.cancel(); }

QCoro::Task<void> ControllerSupport::onAppLifecyclePaused()
{
    // Staff who are only viewing a ticket hold no lock, so their session and its stream live on
    // through a pause.
    if (m_holdsTicketLock)
        co_await stopTicketLockSession();
}

void ControllerSupport::registerLifecyclePauseHookIfNeeded()
{
    if (m_pauseHookRegistered)
        return;
    m_pauseHookRegistered = true;
    QPointer<ControllerSupport> self(this);
    m_pauseHook = LifecycleCallback([self] {
        if (self)
            spawn(self->onAppLifecyclePaused(), QStringLiteral("ControllerSupport.onAppLifecyclePaused"));
    });
    AppLifecycleHelper::instance().addOnPauseListener(m_pauseHook);
}

void ControllerSupport::unregisterLifecyclePauseHook()
{
    if (!std::exchange(m_pauseHookRegistered, false))
        return;
    AppLifecycleHelper::instance().removeOnPauseListener(m_pauseHook);
}

// --- unread dot ----------------------------------------------------------------

void ControllerSupport::watchSupportUnreadBadge()
{
    QString uid = userId();
    // Falls back to the authentication client's id when the account has none. With neither, a
    // watch already running is left untouched.
    if (uid.isEmpty() && m_deps.signedInUid)
        uid = m_deps.signedInUid();
    if (uid.isEmpty())
        return;
    if (m_badgeUserId == uid && m_ownerBadgeSubscription.isActive())
        return;
    cancelSupportUnreadBadgeWatch();
    m_badgeUserId = uid;
    registerLifecyclePauseHookIfNeeded();

    QPointer<ControllerSupport> self(this);
    ConditionsStreamOptions options;
    // Only the existence of a match matters, so one document is enough: a ticket with
    // ownerUnreadCount 3 gives a list of one and sets the flag, while a count of 0 gives an empty
    // list and clears it.
    options.limit = 1;
    m_ownerBadgeSubscription = CRUDFirestore::instance().streamDocumentsConditions(
        SupportTicketHelper::kTicketsPath,
        {{QStringLiteral("ownerUid"), uid, QueryType::isEqualTo},
         {QStringLiteral("ownerUnreadCount"), 1, QueryType::isGreaterThanOrEqualTo}},
        options,
        [self](const QList<QVariantMap> &documents) {
            if (!self)
                return;
            self->m_ownerUnread = !documents.isEmpty();
            self->recomputeSupportUnreadBadge();
        },
        [](const StoreError &error) {
            log(QStringLiteral("ControllerSupport.watchSupportUnreadBadge owner: ") + error.text());
        });
    // The staff query has no owner condition, so an unread ticket of any customer lights the dot.
    if (isSupportStaff()) {
        m_staffBadgeSubscription = CRUDFirestore::instance().streamDocumentsConditions(
            SupportTicketHelper::kTicketsPath, {{QStringLiteral("unreadCount"), 1, QueryType::isGreaterThanOrEqualTo}}, options,
            [self](const QList<QVariantMap> &documents) {
                if (!self)
                    return;
                self->m_staffUnread = !documents.isEmpty();
                self->recomputeSupportUnreadBadge();
            },
            [](const StoreError &error) {
                log(QStringLiteral("ControllerSupport.watchSupportUnreadBadge staff: ") + error.text());
            });
    } else {
        m_staffBadgeSubscription.cancel();
        m_staffUnread = false;
        recomputeSupportUnreadBadge();
    }
}

void ControllerSupport::cancelSupportUnreadBadgeWatch()
{
    m_ownerBadgeSubscription.cancel();
    m_staffBadgeSubscription.cancel();
    m_badgeUserId.reset();
    m_ownerUnread = false;
    m_staffUnread = false;
    if (std::exchange(m_hasSupportUnread, false))
        notifyListeners();
}

void ControllerSupport::recomputeSupportUnreadBadge()
{
    const bool unread = m_ownerUnread || m_staffUnread;
    // Listeners hear only of a change in the combined value. If the staff flag clears while the
    // owner flag is still set, the dot stays on and nobody is notified.
    if (unread == m_hasSupportUnread)
        return;
    m_hasSupportUnread = unread;
    notifyListeners();
}

} // namespace orvane
