/*
 * Draws the chip that counts unanswered invitations and runs the dialog that lists them. The
 * dialog works on its own copy of the invitations, and rebuild() turns that copy into rows, so a
 * change to the copy must be followed by a rebuild. A click on a row's button goes through
 * cancelInvitation() to the coroutine runCancel(), which asks, drops the row, calls the caller's
 * cancel function and puts the row back if that fails. The dialog can be destroyed while
 * runCancel() is suspended, so its guarded pointer is tested after the waits.
 */
#include "app/project/team/project_sent_invitations.h"

#include "app/core/spawn.h"
#include "app/project/project_view_hooks.h"
#include "app/project/project_view_widgets.h"
#include "app/project/team/project_team_settings_copy.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

QLabel *sentInvitationsText(const QString &text, double size, int weight, QRgb color, QWidget *parent)
{
    return projectViewLabel(text, size, weight, color, parent);
}

} // namespace

// ---- Chip ----------------------------------------------------------------------

ProjectSentInvitationsChip::ProjectSentInvitationsChip(QWidget *parent)
    : QWidget(parent), m_border(this, 150, OrvaneColors::line)
{
    setObjectName(QStringLiteral("teamSentInvitationsChip"));
    // A tick only schedules a repaint; paintEvent() then reads the colour the animation has
    // reached.
    m_border.setOnTick([this] { update(); });
    setToolTip(QStringLiteral("View sent invitations"));
    // Starting through setState() gives the cursor and the border target their resting values
    // along with the count.
    setState(0, false);
}

// Count and loading both decide the label and so its width. updateGeometry() makes the layout ask
// sizeHint() again; without it a label growing from one digit to two would be drawn in the old
// width.
void ProjectSentInvitationsChip::setState(int count, bool loading)
{
    m_count = count;
    m_loading = loading;
    // The cursor tells the same as mouseReleaseEvent(), which ignores clicks while loading.
    setCursor(loading ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    refreshBorder();
    updateGeometry();
    update();
}

// Loading wins over hover, so a chip that cannot be clicked does not light up. Both inputs change
// on their own, which is why setState() and the enter and leave handlers all end up here.
void ProjectSentInvitationsChip::refreshBorder()
{
    m_border.setTarget(m_hovered && !m_loading ? OrvaneColors::mutedText : OrvaneColors::line);
}

// While loading the count is left out, since it may be about to change.
QString ProjectSentInvitationsChip::labelText() const
{
    return m_loading ? QStringLiteral("Pending…") : ProjectTeamSettingsCopy::pendingCount(m_count);
}

QSize ProjectSentInvitationsChip::sizeHint() const
{
    // This must be the font that paintEvent() sets, or the measured width would not fit the drawn
    // text.
    const QFontMetrics metrics(orvaneFont(12, 600));
    // The sum is left margin 10, icon 16, gap 6, the text and right margin 12. A label 60 pixels
    // wide gives 10 + 16 + 6 + 60 + 12 = 104 by 28.
    return QSize(10 + 16 + 6 + metrics.horizontalAdvance(labelText()) + 12, 28);
}

void ProjectSentInvitationsChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the one-pixel pen, which is centred on the path, inside the
    // widget. On a chip 100 wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(path, rgba(OrvaneColors::raisedSurface));
    painter.setPen(QPen(m_border.current(), 1.0));
    painter.drawPath(path);
    const QColor color = m_loading ? rgba(OrvaneColors::faintText) : rgba(OrvaneColors::text);
    OrvaneIcons::paint(painter, QRectF(10, 0, 16, height()), QStringLiteral("schedule_send"), 16, color);
    painter.setFont(orvaneFont(12, 600));
    painter.setPen(color);
    // The text starts at 32, which is margin, icon and gap from sizeHint(). At the hinted width of
    // text + 44 the box is text + 6 wide, so the label has a little slack; change these numbers
    // together with the hint.
    painter.drawText(QRectF(32, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, labelText());
}

void ProjectSentInvitationsChip::mouseReleaseEvent(QMouseEvent *event)
{
    // The release has to land inside the chip, so pressing and then dragging off it does not open
    // the list.
    if (event->button() == Qt::LeftButton && !m_loading && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void ProjectSentInvitationsChip::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    refreshBorder();
}

void ProjectSentInvitationsChip::leaveEvent(QEvent *)
{
    m_hovered = false;
    refreshBorder();
}

// ---- Dialog --------------------------------------------------------------------

ProjectSentInvitationsDialog::ProjectSentInvitationsDialog(const ProjectModel &project,
                                                           const QList<ProjectInvitationModel> &invitations,
                                                           Reload reload, Cancel cancel, QWidget *parent)
    : ProjectListDialogFrame(QStringLiteral("Pending invitations"), QSize(480, 520), QMargins(16, 12, 16, 16), 8,
                             parent),
      m_project(project), m_invitations(invitations), m_reload(std::move(reload)), m_cancel(std::move(cancel))
{
    setObjectName(QStringLiteral("projectSentInvitationsDialog"));
    rebuild();
}

// Finds the button by the "invitationId" property that rebuild() puts on it, and answers nullptr
// when no row matches. isHidden() is not the opposite of isVisible(): a child of a dialog that has
// not been shown yet is not hidden, so the search also works before the dialog opens.
OrvaneButton *ProjectSentInvitationsDialog::cancelButtonFor(const QString &invitationId) const
{
    for (OrvaneButton *button : list()->findChildren<OrvaneButton *>())
        if (button->property("invitationId").toString() == invitationId && !button->isHidden())
            return button;
    return nullptr;
}

void ProjectSentInvitationsDialog::rebuild()
{
    countLabel()->setText(m_invitations.isEmpty()
                         ? QStringLiteral("No pending invitations")
                         : QString::number(m_invitations.size()) + QStringLiteral(" waiting to accept"));
    QLayout *layout = list()->layout();
    clearProjectViewLayout(layout);
    // The label belongs to one build only, so emptyLabel() answers nullptr whenever there are
    // rows.
    m_empty = nullptr;
    if (m_invitations.isEmpty()) {
        m_empty = sentInvitationsText(QStringLiteral("All invitations have been handled."), 12, 400,
                                      OrvaneColors::mutedText, list());
        m_empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_empty);
        return;
    }
    // The click handlers hold a guarded pointer and their own copy of the invitation. They do not
    // refer to the element in m_invitations, which a cancellation may erase or move.
    QPointer<ProjectSentInvitationsDialog> self(this);
    for (const ProjectInvitationModel &invitation : m_invitations) {
        auto *row = new QWidget(list());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *icon = new QLabel(row);
        icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("schedule_send"), 18, rgba(OrvaneColors::mutedText),
                                            devicePixelRatioF()));
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *email = sentInvitationsText(invitation.inviteeEmail, 13, 600, OrvaneColors::text, row);
        // With the Ignored policy a long address does not widen the row; the label takes whatever
        // width the stretch leaves it.
        email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(email);
        texts->addWidget(sentInvitationsText(ProjectTeamSettingsCopy::pendingRole(projectRoleLook(invitation.role).label),
                                             11, 400, OrvaneColors::mutedText, row));
        line->addLayout(texts, 1);
        auto *cancel = new OrvaneButton(QString(), ThemeHelper::orvaneWindowBarButtonStyle(), row);
        cancel->setIconName(QStringLiteral("delete_outline"));
        cancel->setToolTip(QStringLiteral("Cancel invitation"));
        // This is the key that cancelButtonFor() searches for.
        cancel->setProperty("invitationId", invitation.uid);
        connect(cancel, &QAbstractButton::clicked, this, [self, invitation] {
            if (self)
                self->cancelInvitation(invitation);
        });
        line->addWidget(cancel);
        layout->addWidget(row);
    }
    endProjectViewList(layout);
}

// Returns at once; the question and the call run on in the spawned coroutine.
void ProjectSentInvitationsDialog::cancelInvitation(const ProjectInvitationModel &invitation)
{
    spawn(runCancel(QPointer<ProjectSentInvitationsDialog>(this), invitation),
          QStringLiteral("ProjectSentInvitationsDialog._cancelInvitation"));
}

QCoro::Task<void> ProjectSentInvitationsDialog::runCancel(QPointer<ProjectSentInvitationsDialog> self,
                                                          ProjectInvitationModel invitation)
{
    // The invitation arrived by value, because a reference from the caller could be gone once the
    // coroutine has been suspended.
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    options.cancelLabel = QStringLiteral("Keep");
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(self, QStringLiteral("Cancel invitation"),
                                                       ProjectTeamSettingsCopy::cancelInvitationMessage(
                                                           invitation.inviteeEmail),
                                                       QStringLiteral("Cancel invitation"), options);
    const bool confirmed = co_await std::move(asking);
    // If the dialog was closed while the question was open, nothing is cancelled, even after a
    // yes.
    if (!confirmed || !self)
        co_return;
    // The row is matched by uid and not by position, since another cancellation may have changed
    // the list during the question. It goes before the call is made, so the list reacts at once
    // and the same row cannot be cancelled twice meanwhile.
    self->m_invitations.erase(std::remove_if(self->m_invitations.begin(), self->m_invitations.end(),
                                             [&](const ProjectInvitationModel &row) { return row.uid == invitation.uid; }),
                              self->m_invitations.end());
    self->rebuild();
    QCoro::Task<std::optional<QString>> cancelling = self->m_cancel(invitation, self->m_project);
    const std::optional<QString> failure = co_await std::move(cancelling);
    if (!self)
        co_return;
    // No value means success; a value is the sentence to show to the user.
    if (!failure) {
        if (self->m_reload) {
            QCoro::Task<void> reloading = self->m_reload();
            co_await std::move(reloading);
        }
        // The reload may take time, so the dialog is tested once more. It closes itself when the
        // last row has been cancelled, and otherwise stays open for the remaining ones.
        if (self && self->m_invitations.isEmpty())
            Q_EMIT self->closeRequested();
        co_return;
    }
    // The failed row is appended and then sorted back into place, newest first. With creation
    // times 30 and 10 left and 20 restored, the list goes from 30, 10, 20 to 30, 20, 10. The sort
    // is stable, so rows with equal times keep their order and the restored one comes after them.
    self->m_invitations.append(invitation);
    std::stable_sort(self->m_invitations.begin(), self->m_invitations.end(),
                     [](const ProjectInvitationModel &a, const ProjectInvitationModel &b) {
                         return a.createdAt > b.createdAt;
                     });
    self->rebuild();
    projectShowSnackBar(self, *failure);
}

QCoro::Task<void> showProjectSentInvitationsDialog(QWidget *context, ProjectModel project,
                                                   QList<ProjectInvitationModel> invitations,
                                                   ProjectSentInvitationsDialog::Reload reload,
                                                   ProjectSentInvitationsDialog::Cancel cancel)
{
    // The builder holds copies of the arguments, so it does not depend on the caller's objects
    // when it runs. The dialog is created without a parent and handed to showProjectListDialog()
    // as the builder's result.
    QCoro::Task<void> shown = showProjectListDialog(
        context,
        [project, invitations, reload, cancel]() -> ProjectListDialogFrame * {
            return new ProjectSentInvitationsDialog(project, invitations, reload, cancel);
        },
        QStringLiteral("ProjectSentInvitationsDialog"));
    co_await std::move(shown);
}

} // namespace orvane
