/*
 * Asks the user to confirm handing a project to another member, and holds the confirm button back
 * until a countdown has run out. The widget transfers nothing itself: it emits answered(), which
 * showTransferProjectOwnershipPopup() turns into the result of a modal route and then into the
 * bool its caller awaits. The seconds left are the one state behind the button's text, its enabled
 * state and the check on a click, and a periodic timer lowers them.
 */
#include "app/project/team/transfer_project_ownership_popup.h"

#include "app/project/project_view_widgets.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

class TransferWarningBox : public ProjectTintedBox {
public:
    explicit TransferWarningBox(const QString &text, QWidget *parent = nullptr)
        : ProjectTintedBox(rgba(OrvaneColors::amber), parent)
    {
        setObjectName(QStringLiteral("transferOwnershipWarning"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        auto *icon = new QLabel(this);
        // Rendered for the widget's pixel ratio at construction, so the icon stays sharp on a
        // high-density screen.
        icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("warning_amber"), 18, rgba(OrvaneColors::amber),
                                            devicePixelRatioF()));
        // Pinned to the top so that the icon stays beside the first line when the text wraps over
        // several.
        row->addWidget(icon, 0, Qt::AlignTop);
        m_text = projectViewLabel(text, 13, 400, OrvaneColors::text, this);
        // Without wrapping, the long sentence would ask for a width far beyond the dialog's 440
        // pixels.
        m_text->setWordWrap(true);
        row->addWidget(m_text, 1);
    }

private:
    QLabel *m_text;
};

} // namespace

TransferProjectOwnershipPopupWidget::TransferProjectOwnershipPopupWidget(const QString &memberName,
                                                                         const QString &projectName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transferProjectOwnershipPopup"));
    // Both buttons are made before the shell because its options take them as ready widgets.
    m_cancel = new OrvaneButton(QStringLiteral("Cancel"), ThemeHelper::orvaneDialogCancelButtonStyle());
    FilledButtonOptions amber;
    amber.backgroundColor = rgba(OrvaneColors::amber);
    // The text stays empty until refreshConfirm() fills it in at the end of the constructor.
    m_confirm = new OrvaneButton(QString(), ThemeHelper::orvaneFilledButtonStyle(amber));
    m_confirm->setObjectName(QStringLiteral("transferOwnershipConfirm"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { Q_EMIT answered(false); });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        // Checks the countdown again and does not rely on the disabled state alone, so true cannot
        // go out early even if something else enables the button.
        if (m_secondsLeft == 0)
            Q_EMIT answered(true);
    });

    OrvaneDialogShellOptions options;
    options.title = QStringLiteral("Transfer ownership");
    options.subtitle = projectName;
    options.icon = QStringLiteral("swap_horiz");
    options.iconColor = rgba(OrvaneColors::amber);
    options.maxWidth = 440;
    // A bool, like the answer from Cancel, so that it passes the type check in
    // showTransferProjectOwnershipPopup() and reads as a refusal.
    options.closeResult = QVariant(false);
    options.content = new TransferWarningBox(
        QStringLiteral("A project can have only one owner. Transferring ownership to ") + memberName +
        QStringLiteral(" will make you an Editor. You will lose the ability to manage members, change roles, and "
                       "delete this project."));
    options.actions = QList<QWidget *>{m_cancel, m_confirm};
    m_shell = new OrvaneDialogShell(options, this);
    // A project name is free text, and QLabel detects markup by default. With plain text a name
    // such as "<b>x</b>" shows as typed.
    if (QLabel *subtitle = m_shell->subtitleLabel())
        subtitle->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);
    setMaximumWidth(440);

    // Must run before the first tick, a second away: it shows "Transfer ownership (5s)" and
    // disables the button at once.
    refreshConfirm();
    m_timer = Clock::instance().periodic(1000, this, [this](const TimerHandle &) { tick(); });
}

TransferProjectOwnershipPopupWidget::~TransferProjectOwnershipPopupWidget()
{
    // Stops the ticks when the popup closes before the countdown ends, since tick() uses the
    // button and the members.
    m_timer.cancel();
}

void TransferProjectOwnershipPopupWidget::tick()
{
    // Five ticks take the count from 5 to 0, and the fifth unlocks the button. The sixth finds 0
    // and cancels the timer, so isCountingDown() stays true for about a second after the unlock.
    if (m_secondsLeft > 0) {
        --m_secondsLeft;
        refreshConfirm();
    } else {
        m_timer.cancel();
    }
}

void TransferProjectOwnershipPopupWidget::refreshConfirm()
{
    if (m_secondsLeft > 0)
        m_confirm->setText(QStringLiteral("Transfer ownership (") + QString::number(m_secondsLeft) +
                           QStringLiteral("s)"));
    else
        m_confirm->setText(QStringLiteral("Transfer ownership"));
    m_confirm->setEnabled(m_secondsLeft == 0);
    // The text gets shorter as the countdown ends, so the layout is told to ask for the button's
    // size again.
    m_confirm->updateGeometry();
}

// The names are taken by value: a coroutine keeps its parameters in its frame, so they stay valid
// across the co_await even when the caller's strings are gone.
QCoro::Task<bool> showTransferProjectOwnershipPopup(QWidget *context, QString memberName, QString projectName)
{
    DialogBuilder builder = [memberName, projectName](OrvaneModalRoute *route) -> QWidget * {
        auto *popup = new TransferProjectOwnershipPopupWidget(memberName, projectName);
        // The route may be destroyed before an answer arrives. The guard is then null and the
        // answer is dropped.
        QPointer<OrvaneModalRoute> guard(route);
        QObject::connect(popup, &TransferProjectOwnershipPopupWidget::answered, popup, [guard](bool confirmed) {
            if (guard)
                guard->pop(QVariant(confirmed));
        });
        return popup;
    };
    AppDialogOptions options;
    options.routeSettings = QStringLiteral("TransferProjectOwnershipPopup");
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, builder, options);
    const std::optional<QVariant> answer = co_await std::move(shown);
    // No answer, an answer of another type and false all give false. The type check is needed
    // because toBool() converts: an int 1 or the string "yes" would otherwise count as consent.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace orvane
