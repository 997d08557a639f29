/*
 * Shows how many people are in a project as a small painted badge, and lists them in a dialog when
 * it is clicked. The numbers and names come from ControllerProjectEditorPresence: its changed
 * signal runs refresh, which stores the count that sizeHint and paintEvent then use. A left click
 * starts showProjectPresenceDialog as a background task. The dialog reads the members once, when
 * it is built, so it does not follow later changes as the badge does.
 */
#include "app/project/project_editor_presence_eye_widget.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/project/project_view_widgets.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

// An opaque colour in QRgb order, with the leading FF as alpha. It sets the whole mode line of a
// support person apart from the muted grey of the others.
constexpr QRgb kPresenceSupportColor = 0xFFFBB03A;

// One person of the presence dialog.
QWidget *presenceDialogRow(const ProjectEditorPresenceModel &entry, bool isSelf, QWidget *parent)
{
    auto *row = new ProjectTintedBox(rgba(OrvaneColors::hairline), parent);
    row->setObjectName(QStringLiteral("presenceRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);
    // Every mode other than edit is shown as viewing, in both the icon and the text.
    const bool editing = entry.mode == ProjectEditorPresenceMode::edit;
    auto *icon = new QLabel(row);
    icon->setPixmap(OrvaneIcons::pixmap(editing ? QStringLiteral("edit") : QStringLiteral("visibility"), 18,
                                        rgba(editing ? OrvaneColors::accent : OrvaneColors::mutedText),
                                        row->devicePixelRatioF()));
    // Aligned to the top because the mode text may wrap; the icon then stays beside the name
    // instead of sinking to the middle of a taller row.
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QString name = ControllerProjectEditorPresence::personLabel(entry);
    if (isSelf)
        name += QStringLiteral(" (you)");
    texts->addWidget(projectViewLabel(name, 13, 600, OrvaneColors::text, row));
    // The support note is added to the mode, not put in its place: a support person who edits
    // reads "Editing · Support from Orvane team".
    QString mode = editing ? QStringLiteral("Editing") : QStringLiteral("Viewing");
    if (entry.isSupport)
        mode += QStringLiteral(" · Support from Orvane team");
    QLabel *modeLabel =
        projectViewLabel(mode, 12, 400, entry.isSupport ? kPresenceSupportColor : OrvaneColors::mutedText, row);
    modeLabel->setWordWrap(true);
    texts->addWidget(modeLabel);
    line->addLayout(texts, 1);
    return row;
}

} // namespace

// The id is trimmed once here, so an id made only of spaces counts as empty everywhere below.
ProjectEditorPresenceEyeWidget::ProjectEditorPresenceEyeWidget(QString projectId, std::function<void()> onOpenIde,
                                                               QWidget *parent)
    : QWidget(parent), m_projectId(projectId.trimmed()), m_onOpenIde(std::move(onOpenIde))
{
    setObjectName(QStringLiteral("presenceEye"));
    setCursor(Qt::PointingHandCursor);
    // With this as the context object, Qt drops the connection when the widget is destroyed, so
    // the lambda cannot run on a dead badge.
    connect(&appContainer().read<ControllerProjectEditorPresence>(), &ChangeNotifier::changed, this,
            [this] { refresh(); });
    // The signal reports later changes only; the first count has to be fetched here.
    refresh();
}

// Only 1 takes the singular, so 0 gives "0 people in this project".
QString ProjectEditorPresenceEyeWidget::tooltipFor(int count)
{
    return count == 1 ? QStringLiteral("1 person in this project")
                      : QString::number(count) + QStringLiteral(" people in this project");
}

void ProjectEditorPresenceEyeWidget::refresh()
{
    // Visibility depends on the project id alone: a count of 0 still shows the eye.
    setVisible(!m_projectId.isEmpty());
    m_count = m_projectId.isEmpty() ? 0 : appContainer().read<ControllerProjectEditorPresence>().countFor(m_projectId);
    setToolTip(tooltipFor(m_count));
    // The width depends on the digits. When the count goes from 9 to 10, a layout would keep the
    // old, narrower size without this call.
    updateGeometry();
    update();
}

QSize ProjectEditorPresenceEyeWidget::sizeHint() const
{
    if (m_projectId.isEmpty())
        return QSize(0, 0);
    const int text = QFontMetrics(orvaneFont(11, 600)).horizontalAdvance(QString::number(m_count));
    // Left margin 6, icon 14, gap 4, the number, right margin 6. A number 7 pixels wide gives 37
    // by 20. The first three add up to 24, where paintEvent starts the text, so both places must
    // change together, and the font above must match the one used there.
    return QSize(6 + 14 + 4 + text + 6, 20);
}

void ProjectEditorPresenceEyeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset keeps the smoothed edge of the rounded box inside the widget, where it
    // is not cut off.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(box, rgba(OrvaneColors::raisedSurface));
    OrvaneIcons::paint(painter, QRectF(6, 0, 14, height()), QStringLiteral("visibility"), 14,
                       rgba(OrvaneColors::mutedText));
    painter.setFont(orvaneFont(11, 600));
    painter.setPen(rgba(OrvaneColors::mutedText));
    painter.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(m_count));
}

void ProjectEditorPresenceEyeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release, so a press can still be taken back by dragging the pointer off the badge
    // before letting go. The position is relative to the widget, as rect() is.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    spawn(showProjectPresenceDialog(this, m_projectId, m_onOpenIde),
          QStringLiteral("ProjectEditorPresenceEyeWidget.showPresenceDialog"));
}

QCoro::Task<void> showProjectPresenceDialog(QWidget *context, QString projectId, std::function<void()> onOpenIde)
{
    // Holds its own copies of the id and the callback, so building the dialog does not depend on
    // the badge that was clicked.
    DialogBuilder builder = [projectId, onOpenIde](OrvaneModalRoute *route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        const QList<ProjectEditorPresenceModel> members =
            appContainer().read<ControllerProjectEditorPresence>().membersFor(projectId);
        const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
        // Stays empty when nobody is signed in. The loop below tests for that first, or an entry
        // with an empty uid would be marked as the user's own.
        const QString selfId = user && user->userProvider ? user->userProvider->uid : QString();
        if (members.isEmpty()) {
            QLabel *none = projectViewLabel(QStringLiteral("Nobody else is in this project right now."), 13, 400,
                                            OrvaneColors::mutedText, content);
            none->setWordWrap(true);
            column->addWidget(none);
        }
        for (const ProjectEditorPresenceModel &entry : members)
            column->addWidget(presenceDialogRow(entry, !selfId.isEmpty() && entry.uid == selfId, content));
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("People in this project");
        options.icon = QStringLiteral("visibility");
        options.maxWidth = 420;
        options.content = content;
        QList<QWidget *> actions;
        // The button exists only with a callback, because calling an empty std::function throws.
        if (onOpenIde) {
            auto *open = new OrvaneButton(QStringLiteral("Open IDE"), ThemeHelper::orvaneFilledButtonStyle());
            open->setIconName(QStringLiteral("code"));
            // The click may come when the route is already gone; the pointer is then null, closing
            // is skipped and the callback still runs.
            QPointer<OrvaneModalRoute> modal(route);
            QObject::connect(open, &OrvaneButton::clicked, open, [modal, onOpenIde] {
                if (modal)
                    modal->pop();
                onOpenIde();
            });
            actions << open;
        }
        options.actions = actions;
        return new OrvaneDialogShell(options);
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, builder);
    // Waits until the dialog closes and ignores its result, since the button acts through its own
    // callback.
    co_await std::move(shown);
}

} // namespace orvane
