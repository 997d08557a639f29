#pragma once

#include "app/platform/support_access_mode.h"
#include "app/project/project_model.h"
#include "app/remote/chat_pending_attachment_model.h"
#include "app/remote/chat_picked_file.h"
#include "app/support/support_ticket_status.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace orvane {

class ControllerDashboard;
class ControllerSupport;
class OrvaneButton;
class OrvaneTextController;
class SupportChatColumnWidget;
class SupportProjectsSidebarWidget;
class SupportTicketsColumnWidget;

// The support desk ("/SupportView"): customers talk with support about one
// of their apps; staff answer the tickets of every project. The screen owns
// only the unsent message, the start of a first conversation (with the
// premium offer and its checkout), opening a customer's project and the
// presence watch; tickets, messages and the reply lock live in the desk
// controller.
class SupportView : public QWidget {
    Q_OBJECT
public:
    // Below 1 or at the largest int: no limit.
    static bool isAttachmentLimitActive(qint64 limit);
    // Appends what fits under `limit` to `pending`; the sentence to show when
    // some or all were left out.
    static std::optional<QString> attachPickedFiles(QList<ChatPendingAttachmentModel> &pending,
                                                    const QList<ChatPickedFile> &files, qint64 limit);

    explicit SupportView(std::optional<QString> projectId = std::nullopt, ControllerSupport *controller = nullptr,
                         ControllerDashboard *dashboard = nullptr, QWidget *parent = nullptr);
    ~SupportView() override;

    OrvaneTextController *composerText() const { return m_composerText; }
    const QList<ChatPendingAttachmentModel> &pendingAttachments() const { return m_pending; }
    std::optional<ProjectModel> resolvedProject() const;

    SupportProjectsSidebarWidget *sidebar() const { return m_sidebar; }
    SupportTicketsColumnWidget *ticketsColumn() const { return m_tickets; }
    SupportChatColumnWidget *chatColumn() const { return m_chat; }
    OrvaneButton *modeSwitchButton() const { return m_modeSwitch; }
    OrvaneButton *upgradeButton() const { return m_upgrade; }

    // The operations of the screen's controls.
    void switchAccessMode(SupportAccessMode target);
    QCoro::Task<void> sendMessage();
    QCoro::Task<void> handleFirstMessage(ProjectModel project);
    QCoro::Task<void> openSupportOffer(ProjectModel project);
    void attachPaths(const QStringList &paths);
    void removePendingAttachment(const QString &attachmentId);

protected:
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void scheduleRebuild();
    void rebuild();
    void rebuildToolbarActions();
    void rebuildHeader();
    QList<QWidget *> tabStopsInReadingOrder() const;
    void watchPresence();
    void showMessage(const QString &text);
    void addPickedFiles(const QList<ChatPickedFile> &files);
    QCoro::Task<void> pickAttachments();
    QCoro::Task<void> ensureTicketAndSend(ProjectModel project, SupportTier tier);
    QCoro::Task<bool> beginPremiumSupportCheckout(BillingPeriod period, ProjectModel project);
    QCoro::Task<void> openProjectIde(QString projectId);
    QList<ProjectModel> dashboardProjects() const;

    std::optional<QString> m_routeProjectId;
    ControllerSupport &m_controller;
    ControllerDashboard &m_dashboard;
    OrvaneTextController *m_composerText;
    QList<ChatPendingAttachmentModel> m_pending;
    bool m_opening = false;
    bool m_rebuildQueued = false;
    bool m_started = false;
    QString m_watchedProjects;
    bool m_presenceWatched = false;

    QWidget *m_toolbar;
    QWidget *m_actionsHost;
    OrvaneButton *m_modeSwitch = nullptr;
    OrvaneButton *m_upgrade = nullptr;
    QWidget *m_header;
    QHBoxLayout *m_columns;
    SupportProjectsSidebarWidget *m_sidebar = nullptr;
    SupportTicketsColumnWidget *m_tickets;
    SupportChatColumnWidget *m_chat;
};

} // namespace orvane
