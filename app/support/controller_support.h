#pragma once

#include "app/account/user_model.h"
#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/core/subscription.h"
#include "app/platform/app_lifecycle_helper.h"
#include "app/platform/backend/document_snapshot.h"
#include "app/platform/support_access_mode.h"
#include "app/project/project_model.h"
#include "app/remote/chat_pending_attachment_model.h"
#include "app/support/support_message_model.h"
#include "app/support/support_ticket_lock.h"
#include "app/support/support_ticket_model.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class SupportAttachmentUploader;

// The support desk: one set of state for both sides. In client mode the
// signed-in customer sees their own tickets; in staff mode support staff see
// every ticket. Tickets load in pages, the selected ticket's messages stay
// live, messages go out with attachments, staff change statuses and hold a
// reply lock, and a dot says whether support has something unread.
//
// Everything the desk holds belongs to the signed-in user: when that user
// changes the state returns to its start and replies still in flight for the
// previous user drop themselves (a session generation).
class ControllerSupport : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 kHeartbeatMs = 30000;

    // What the desk needs from outside; each has a working default.
    struct Dependencies {
        std::function<std::optional<UserModel>()> currentUser;
        // The authentication client's signed-in id, for the unread watch.
        std::function<QString()> signedInUid;
        std::shared_ptr<SupportAttachmentUploader> uploader;
        std::function<QCoro::Task<std::optional<ProjectModel>>(QString)> fetchProject;
        std::function<QList<ProjectModel>()> dashboardProjects;
        // Reconciles the back end's subscriptions for a project (none: all).
        std::function<void(QString projectId)> syncSubscriptions;
        // Tells staff (toStaff) or the ticket's owner about a new message.
        std::function<void(QString title, bool toStaff, QString ownerUid)> notify;

        static Dependencies defaults();
    };

    ControllerSupport();
    explicit ControllerSupport(Dependencies dependencies);
    ~ControllerSupport() override;

    // --- state ---------------------------------------------------------------
    SupportAccessMode accessMode() const { return m_accessMode; }
    const QList<SupportTicketModel> &tickets() const { return m_tickets; }
    const QList<SupportMessageModel> &messages() const { return m_messages; }
    const std::optional<QString> &selectedProjectId() const { return m_selectedProjectId; }
    const std::optional<QString> &selectedTicketId() const { return m_selectedTicketId; }
    const std::optional<SupportTicketStatus> &statusFilter() const { return m_statusFilter; }
    bool isLoadingTickets() const { return m_isLoadingTickets; }
    bool isLoadingMoreTickets() const { return m_isLoadingMoreTickets; }
    bool isReloadingFromTop() const { return m_isReloadingFromTop; }
    bool hasMoreTickets() const { return m_hasMoreTickets; }
    const QHash<QString, ProjectModel> &projectCache() const { return m_projectCache; }
    bool hasSupportUnread() const { return m_hasSupportUnread; }
    const SupportTicketLock &ticketLock() const { return m_ticketLock; }
    bool holdsTicketLock() const { return m_holdsTicketLock; }

    bool isSupportStaff() const;
    bool isStaffMode() const;
    bool canSendStaffReply() const;
    bool isSupportTicketViewOnly() const;
    QString activeSupportLockHolderName() const;

    // --- operations ----------------------------------------------------------
    // The same mode changes nothing and tells nobody.
    void setAccessMode(SupportAccessMode mode);
    void watchTickets();
    QCoro::Task<void> loadTicketsPage(bool refresh = false, bool forPagination = false,
                                      bool preserveListUntilReloaded = false);
    QCoro::Task<void> loadMoreTickets();
    QCoro::Task<void> reloadTicketsFromTop();
    void setStatusFilter(std::optional<SupportTicketStatus> status);
    void selectProject(std::optional<QString> projectId);
    void selectTicket(const QString &ticketId);
    QCoro::Task<void> selectTicketAndWait(QString ticketId);
    // Subscribes again to the kept ticket's messages and retakes its lock,
    // which closing the screen ended; nothing without a selected ticket.
    void renewSelectedTicket();

    QList<SupportTicketModel> ticketsForProject(const QString &projectId) const;
    QStringList ticketProjectIds() const;
    std::optional<SupportTicketModel> selectedTicket() const;
    std::optional<ProjectModel> projectForId(const QString &projectId) const;
    QCoro::Task<std::optional<ProjectModel>> ensureProject(QString projectId);
    QCoro::Task<std::optional<SupportTicketModel>> ensureTicketForProject(ProjectModel project, SupportTier tier);
    // None when sent, else the sentence to show.
    QCoro::Task<std::optional<QString>> sendMessage(QString body, QList<ChatPendingAttachmentModel> attachments,
                                                    QString ticketId);
    QCoro::Task<std::optional<QString>> updateTicketStatus(SupportTicketStatus status, QString ticketId);
    void cancelStreams();
    void dispose();

    // --- unread dot ------------------------------------------------------------
    void watchSupportUnreadBadge();
    void cancelSupportUnreadBadgeWatch();

    // --- reply lock ------------------------------------------------------------
    QCoro::Task<void> onAppLifecyclePaused();

    // The account controller's user changed: a new user starts afresh.
    void onSignedInUserChanged();

    // The list line of a message: the body cut to 80, else what is attached.
    static QString messagePreview(const QString &body, const QList<MessageAttachmentModel> &attachments);

private:
    QString userId() const;
    UserRole userRole() const;
    bool isAdministrator() const;
    // Resets everything the previous user saw when the user changed.
    void syncUser();
    void resetForNewUser();
    Timestamp nowTimestamp() const;
    qint64 nowMicros() const;
    int indexOfTicket(const QString &ticketId) const;

    QCoro::Task<void> runSelectTicket(QString ticketId);
    void onMessagesSnapshot(quint64 generation, const QString &ticketId, const QList<QVariantMap> &documents);
    QCoro::Task<void> markTicketRead(QString ticketId);
    QCoro::Task<void> prefetchTicketProjects();
    void reconcileSubscriptions(const std::optional<QString> &projectId);
    QCoro::Task<std::optional<QString>> uploadPendingAttachments(const QList<ChatPendingAttachmentModel> &pending,
                                                                 const QString &ticketId, const QString &messageId,
                                                                 QList<MessageAttachmentModel> &uploaded);
    void patchTicketAfterMessage(const SupportMessageModel &message);

    QCoro::Task<void> startTicketLockSession(QString ticketId);
    QCoro::Task<void> stopTicketLockSession();
    void onTicketLockSnapshot(const QVariantMap &map);
    void startLockHeartbeat();
    QCoro::Task<void> sendLockHeartbeat();
    void stopLockHeartbeat();
    void registerLifecyclePauseHookIfNeeded();
    void unregisterLifecyclePauseHook();
    void recomputeSupportUnreadBadge();

    Dependencies m_deps;
    quint64 m_generation = 0;
    std::optional<QString> m_sessionUserId;

    SupportAccessMode m_accessMode = SupportAccessMode::client;
    QList<SupportTicketModel> m_tickets;
    QList<SupportMessageModel> m_messages;
    std::optional<QString> m_selectedProjectId;
    std::optional<QString> m_selectedTicketId;
    std::optional<SupportTicketStatus> m_statusFilter;
    bool m_isLoadingTickets = false;
    bool m_isLoadingMoreTickets = false;
    bool m_hasMoreTickets = true;
    bool m_isReloadingFromTop = false;
    QHash<QString, ProjectModel> m_projectCache;
    QSet<QString> m_pendingTicketIds;
    std::optional<DocumentSnapshot> m_cursor;
    Subscription m_messagesSubscription;

    // Reply lock session.
    SupportTicketLock m_ticketLock;
    bool m_holdsTicketLock = false;
    std::optional<QString> m_lockTicketId;
    std::optional<QString> m_lockUserId;
    Subscription m_lockSubscription;
    TimerHandle m_heartbeatTimer;
    bool m_heartbeatInFlight = false;
    bool m_pauseHookRegistered = false;
    LifecycleCallback m_pauseHook;

    // Unread dot.
    bool m_hasSupportUnread = false;
    bool m_ownerUnread = false;
    bool m_staffUnread = false;
    std::optional<QString> m_badgeUserId;
    Subscription m_ownerBadgeSubscription;
    Subscription m_staffBadgeSubscription;
};

} // namespace orvane
