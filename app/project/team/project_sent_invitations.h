/*
 * Declares a chip that shows how many invitations are waiting and a dialog in which they can be
 * cancelled. Neither fetches anything: the chip shows what setState() gives it and reports a click
 * through tapped(), while the dialog gets a list and two callbacks from whoever opens it. The
 * caller connects the two and refreshes the chip when the reload callback runs.
 */
#pragma once

#include "app/project/project_invitation_model.h"
#include "app/project/project_model.h"
#include "app/project/project_view_widgets.h"
#include "app/ui/orvane_animated_color.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class OrvaneButton;

// The owner's count of unanswered invitations; a tap opens their list.
class ProjectSentInvitationsChip : public QWidget {
    Q_OBJECT
public:
    explicit ProjectSentInvitationsChip(QWidget *parent = nullptr);

    void setState(int count, bool loading);
    bool isLoading() const { return m_loading; }
    QString labelText() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // Sent for a left click released inside the chip, and not while it is loading.
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refreshBorder();

    int m_count = 0;
    bool m_loading = false;
    bool m_hovered = false;
    OrvaneAnimatedColor m_border;
};

// The project's unanswered invitations, each of which the owner can cancel.
// Its list is its own copy, changed only by its own cancellations.
class ProjectSentInvitationsDialog : public ProjectListDialogFrame {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<void>()>;
    using Cancel = std::function<QCoro::Task<std::optional<QString>>(ProjectInvitationModel, ProjectModel)>;

    ProjectSentInvitationsDialog(const ProjectModel &project, const QList<ProjectInvitationModel> &invitations,
                                 Reload reload, Cancel cancel, QWidget *parent = nullptr);

    const QList<ProjectInvitationModel> &invitations() const { return m_invitations; }
    QLabel *countLabel() const { return subtitleLabel(); }
    QLabel *emptyLabel() const { return m_empty; }
    // nullptr when no row on show has this id.
    OrvaneButton *cancelButtonFor(const QString &invitationId) const;

    void cancelInvitation(const ProjectInvitationModel &invitation);

private:
    // Static with a guarded pointer, so the coroutine can notice that the dialog was destroyed
    // during a wait.
    static QCoro::Task<void> runCancel(QPointer<ProjectSentInvitationsDialog> self, ProjectInvitationModel invitation);
    void rebuild();

    // Handed to m_cancel as it was when the dialog opened.
    ProjectModel m_project;
    QList<ProjectInvitationModel> m_invitations;
    // May be empty; the step is then skipped.
    Reload m_reload;
    // Called without a test, so it must hold a function. No value in its result means success.
    Cancel m_cancel;
    // Set only while the list is empty.
    QLabel *m_empty = nullptr;
};

QCoro::Task<void> showProjectSentInvitationsDialog(QWidget *context, ProjectModel project,
                                                   QList<ProjectInvitationModel> invitations,
                                                   ProjectSentInvitationsDialog::Reload reload,
                                                   ProjectSentInvitationsDialog::Cancel cancel);

} // namespace orvane
