/*
 * Asks the user to confirm a project's deletion and hands the choices back.
 * showDeleteProjectDialog() puts the widget in a dialog shell, lists its delete button among the
 * shell's actions and awaits the route. The checkboxes write straight into the widget's flags; a
 * click on the button, once the countdown has reached zero, pops the route with result(), which
 * weighs those flags against the arguments. A route that ends without such a result gives the
 * caller an empty optional.
 */
#include "app/project/dashboard/delete_project_dialog_widget.h"

#include "app/project/dashboard/dashboard_text.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

QString deleteDialogTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

} // namespace

DeleteProjectDialogWidget::DeleteProjectDialogWidget(DeleteProjectDialogArgs args, OrvaneModalRoute *route,
                                                     QWidget *parent)
    : QWidget(parent), m_args(std::move(args)), m_route(route)
{
    setObjectName(QStringLiteral("DeleteProjectDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_message = dashboardPlainLabel(message(), this, OrvaneColors::mutedText, CustomTextSize::size13(this));
    m_message->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("deleteProjectMessage"));
    column->addWidget(m_message);
    // A row is built only when there is something to choose. Without it the flag keeps its false
    // and localFilesCheckBox() stays null.
    if (showLocalFilesCheckbox())
        column->addWidget(optionRow(QStringLiteral("Delete project files from this device"),
                                    QStringLiteral("Removes leftover files stored for this project on this device."),
                                    &m_deleteLocalFiles, &m_localFiles));
    if (hasLinkedFirebaseProject())
        column->addWidget(optionRow(QStringLiteral("Delete linked Firebase project"),
                                    QStringLiteral("Permanently deletes the Firebase project ") + firebaseSubtitle()
                                        + QStringLiteral("."),
                                    &m_deleteFirebase, &m_firebase));

    FilledButtonOptions red;
    red.backgroundColor = rgba(OrvaneColors::red);
    // Owned here until the dialog's shell takes it into its actions: a dialog
    // built and never shown must not leave it behind.
    m_deleteButton = new OrvaneButton(QString(), ThemeHelper::orvaneFilledButtonStyle(red), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteProjectButton"));
    // The handler checks the countdown itself instead of relying on the button being disabled.
    // Without a route there is nothing to pop and the click does nothing.
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
        if (m_countdown > 0 || !m_route)
            return;
        m_route->pop(QVariant::fromValue(result()));
    });
    // Five ticks take the countdown from 5 to 0, and the fifth enables the button. The sixth finds
    // 0 and cancels the timer, so isCountdownRunning() can still be true for a second after the
    // button is enabled.
    m_timer = Clock::instance().periodic(1000, this, [this](const TimerHandle &timer) {
        if (m_countdown <= 0) {
            TimerHandle(timer).cancel();
            return;
        }
        --m_countdown;
        refreshButton();
    });
    refreshButton();
}

DeleteProjectDialogWidget::~DeleteProjectDialogWidget() { m_timer.cancel(); }

bool DeleteProjectDialogWidget::hasLocalFiles(const std::optional<QString> &localDiskPath)
{
    const QString path = deleteDialogTrimmed(localDiskPath);
    return !path.isEmpty() && !path.startsWith(QStringLiteral("cloud://")) && !path.startsWith(QStringLiteral("cloud:/"));
}

bool DeleteProjectDialogWidget::showLocalFilesCheckbox() const
{
    return hasLocalFiles(m_args.localDiskPath) && m_args.offerLocalFilesChoice;
}

bool DeleteProjectDialogWidget::hasLinkedFirebaseProject() const
{
    return !deleteDialogTrimmed(m_args.firebaseProjectId).isEmpty();
}

QString DeleteProjectDialogWidget::firebaseSubtitle() const
{
    const QString id = deleteDialogTrimmed(m_args.firebaseProjectId);
    const QString name = deleteDialogTrimmed(m_args.firebaseDisplayName);
    return name.isEmpty() ? id : name + QStringLiteral(" (") + id + QStringLiteral(")");
}

QString DeleteProjectDialogWidget::message() const
{
    QString text = QStringLiteral("Are you sure you want to delete \"") + m_args.projectName
                   + QStringLiteral("\"? This action cannot be undone.");
    // Said only when the user gets no checkbox: result() then reports the local files as chosen
    // for deletion, and this sentence is the notice of it.
    if (hasLocalFiles(m_args.localDiskPath) && !m_args.offerLocalFilesChoice)
        text += QStringLiteral(" Linked files on this device will also be removed.");
    return text;
}

// With no choice offered, deleteLocalFiles is true whatever the path is, even a blank one. With a
// choice offered but no local folder, no row exists, so the flag stays false. The Firebase flag
// counts only while a linked id is present.
DeleteProjectDialogResult DeleteProjectDialogWidget::result() const
{
    DeleteProjectDialogResult r;
    r.deleteFirebaseProject = hasLinkedFirebaseProject() && m_deleteFirebase;
    r.deleteLocalFiles = m_args.offerLocalFilesChoice ? m_deleteLocalFiles : true;
    return r;
}

// Enabled state and caption both derive from m_countdown, so a change to it needs a call here: 3
// gives a disabled "Delete (3s)", 0 an enabled "Delete".
void DeleteProjectDialogWidget::refreshButton()
{
    m_deleteButton->setEnabled(m_countdown <= 0);
    m_deleteButton->setText(m_countdown > 0 ? QStringLiteral("Delete (%1s)").arg(m_countdown)
                                            : QStringLiteral("Delete"));
}

// The toggled handler keeps the flag pointer, so it must point at something that lasts as long as
// the row, here a member of this widget. The checkbox is handed out through box for the accessors.
QWidget *DeleteProjectDialogWidget::optionRow(const QString &title, const QString &subtitle, bool *flag,
                                              QCheckBox **box)
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *check = new QCheckBox(row);
    check->setChecked(*flag);
    check->setAccessibleName(title);
    connect(check, &QCheckBox::toggled, this, [flag](bool on) { *flag = on; });
    line->addWidget(check, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = dashboardPlainLabel(title, row, OrvaneColors::text, CustomTextSize::size13(this), 500);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    auto *subtitleLabel = dashboardPlainLabel(subtitle, row, OrvaneColors::mutedText, CustomTextSize::size11(this));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(subtitleLabel);
    line->addLayout(texts, 1);
    *box = check;
    return row;
}

QCoro::Task<std::optional<DeleteProjectDialogResult>> showDeleteProjectDialog(QWidget *context,
                                                                              DeleteProjectDialogArgs args)
{
    DialogBuilder builder = [args](OrvaneModalRoute *route) -> QWidget * {
        auto *dialog = new DeleteProjectDialogWidget(args, route);
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("Delete Project");
        options.icon = QStringLiteral("delete_outline");
        options.iconColor = rgba(OrvaneColors::red);
        options.maxWidth = 480;
        options.scrollable = false;
        options.content = dialog;
        options.actions = QList<QWidget *>{dialog->deleteButton()};
        return new OrvaneDialogShell(options);
    };
    AppDialogOptions dialogOptions;
    dialogOptions.routeSettings = QStringLiteral("DeleteProjectDialog");
    const std::optional<QVariant> value = co_await showAppDialog(context, builder, dialogOptions);
    // Any other outcome, no value or a value of another type, counts as not confirmed.
    if (!value || !value->canConvert<DeleteProjectDialogResult>())
        co_return std::nullopt;
    co_return value->value<DeleteProjectDialogResult>();
}

} // namespace orvane
