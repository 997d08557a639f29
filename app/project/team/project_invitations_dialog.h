#pragma once

#include "app/project/project_invitation_model.h"
#include "app/project/project_view_widgets.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;

namespace orvane {

class ControllerProjectCollaboration;
class OrvaneButton;

// One invitation of the inbox: project, inviter and role, Reject and Accept.
class ProjectInvitationTile : public QWidget {
    Q_OBJECT
public:
    ProjectInvitationTile(const ProjectInvitationModel &invitation, QWidget *parent = nullptr);

    const ProjectInvitationModel &invitation() const { return m_invitation; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    OrvaneButton *acceptButton() const { return m_accept; }
    OrvaneButton *rejectButton() const { return m_reject; }
    QLabel *inviterLine() const { return m_inviter; }

Q_SIGNALS:
    void answered(bool accept);

private:
    ProjectInvitationModel m_invitation;
    bool m_busy = false;
    QLabel *m_inviter = nullptr;
    OrvaneButton *m_accept = nullptr;
    OrvaneButton *m_reject = nullptr;
    QWidget *m_shimmer = nullptr;
};

// The signed-in user's pending project invitations, page by page, titled
// "Notifications". It drives the collaboration controller's inbox list and
// empties it when it goes away.
class ProjectInvitationsDialogWidget : public ProjectListDialogFrame {
    Q_OBJECT
public:
    static constexpr int loadMoreWithinPx = 200;

    // nullptr: the app's controller.
    explicit ProjectInvitationsDialogWidget(ControllerProjectCollaboration *controller = nullptr,
                                            QWidget *parent = nullptr);
    ~ProjectInvitationsDialogWidget() override;

    QString subtitle() const;
    QLabel *emptyLabel() const { return m_empty; }
    QWidget *skeleton() const { return m_skeleton; }
    QWidget *loadingMoreRow() const { return m_loadingMore; }
    QList<ProjectInvitationTile *> tiles() const;

    void respond(const ProjectInvitationModel &invitation, bool accept);

private:
    static QCoro::Task<void> runRespond(QPointer<ProjectInvitationsDialogWidget> self,
                                        QPointer<ProjectInvitationTile> tile, ProjectInvitationModel invitation,
                                        bool accept);
    void onScroll();
    void rebuild();

    QPointer<ControllerProjectCollaboration> m_controller;
    QLabel *m_empty = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_loadingMore = nullptr;
};

// Opens the inbox; the caller need not wait.
QCoro::Task<void> showProjectInvitationsDialog(QWidget *context);

} // namespace orvane
