/*
 * Asks the user to confirm stopping a subscription and returns the answer as a bool. makeParts()
 * builds the text box and both buttons first, because the base shell needs them in its options
 * before this class has any members. A one-second timer then counts m_countdown down and
 * showCountdown() unlocks the stop button at zero. Each button pops the modal route with true or
 * false, and showCancelSubscriptionDialog() turns anything but a true bool into false.
 */
#include "app/billing/cancel_subscription_dialog_widget.h"

#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The same colour as rgba(247,149,31) in the info box style below (F7 is 247, 95 is 149, 1F is
// 31), so change them together.
constexpr QRgb kStopOrange = 0xFFF7951F;

} // namespace

// The date is the user's local day, written in US English whatever the system language. A renewal
// at 23:30 UTC on January 31 reads "Feb 1" for someone two hours ahead. A blank consequence is
// skipped, so no trailing space appears.
QString CancelSubscriptionDialogWidget::bodyTextFor(const QDateTime &renewDate, const std::optional<QString> &consequence)
{
    const QString date =
        QLocale(QLocale::English, QLocale::UnitedStates).toString(renewDate.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
    QString text = QStringLiteral("Your plan stays active until ") + date +
                   QStringLiteral(". After that, renewal stops and you will not be charged again.");
    if (consequence && !consequence->trimmed().isEmpty())
        text += QLatin1Char(' ') + *consequence;
    return text;
}

CancelSubscriptionDialogWidget::Parts CancelSubscriptionDialogWidget::makeParts(const QDateTime &renewDate,
                                                                                const std::optional<QString> &consequence)
{
    Parts parts;
    parts.bodyText = bodyTextFor(renewDate, consequence);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *box = new QLabel(content);
    box->setObjectName(QStringLiteral("cancelSubscriptionInfo"));
    // Plain text keeps any markup in the consequence from being interpreted; it shows as typed.
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setText(parts.bodyText);
    box->setContentsMargins(12, 10, 12, 10);
    box->setStyleSheet(QStringLiteral("#cancelSubscriptionInfo { background: rgba(247,149,31,0.10); color: #F2F2F2;"
                                      " border: 1px solid rgba(247,149,31,0.45); border-radius: 8px; font-size: 12px; }"));
    column->addWidget(box);
    parts.content = content;
    parts.keep = new OrvaneButton(QStringLiteral("Keep subscription"), ThemeHelper::orvaneDialogCancelButtonStyle());
    parts.keep->setObjectName(QStringLiteral("cancelSubscriptionKeep"));
    FilledButtonOptions orange;
    orange.backgroundColor = QColor::fromRgba(kStopOrange);
    // The label stays empty here because showCountdown() sets it from the constructor.
    parts.stop = new OrvaneButton(QString(), ThemeHelper::orvaneFilledButtonStyle(orange));
    parts.stop->setObjectName(QStringLiteral("cancelSubscriptionStop"));
    return parts;
}

OrvaneDialogShellOptions CancelSubscriptionDialogWidget::shellOptions(const QString &label, Parts &parts)
{
    OrvaneDialogShellOptions options;
    options.title = QStringLiteral("Stop subscription");
    options.subtitle = label;
    options.icon = QStringLiteral("warning_amber");
    options.iconColor = QColor::fromRgba(kStopOrange);
    options.maxWidth = 400;
    options.showCloseButton = true;
    options.closeOnEscape = true;
    // Closing by the close button or Escape carries the same result as keeping the subscription.
    options.closeResult = QVariant(false);
    options.content = parts.content;
    options.actions = QList<QWidget *>{parts.keep, parts.stop};
    return options;
}

// Delegates so that one set of parts reaches both the base shell's options and this class's own
// pointers.
CancelSubscriptionDialogWidget::CancelSubscriptionDialogWidget(const QString &label, const QDateTime &renewDate,
                                                               const std::optional<QString> &consequence,
                                                               QWidget *parent)
    : CancelSubscriptionDialogWidget(label, makeParts(renewDate, consequence), parent)
{
}

CancelSubscriptionDialogWidget::CancelSubscriptionDialogWidget(const QString &label, Parts parts, QWidget *parent)
    : OrvaneDialogShell(shellOptions(label, parts), parent), m_keep(parts.keep), m_stop(parts.stop),
      m_bodyText(parts.bodyText)
{
    setObjectName(QStringLiteral("CancelSubscriptionDialog"));
    connect(m_keep, &QAbstractButton::clicked, this, [this] {
        if (auto *route = OrvaneModalRoute::of(this))
            route->pop(QVariant(false));
    });
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        // Repeats the lock that the disabled button already gives, so a click that arrives early
        // cannot confirm.
        if (m_countdown > 0)
            return;
        if (auto *route = OrvaneModalRoute::of(this))
            route->pop(QVariant(true));
    });
    // Runs before the timer starts; otherwise the button would be blank and enabled for the first
    // second.
    showCountdown();
    QPointer<CancelSubscriptionDialogWidget> self(this);
    m_timer = Clock::instance().periodic(1000, this, [self](const TimerHandle &) {
        if (self)
            self->onTick();
    });
}

CancelSubscriptionDialogWidget::~CancelSubscriptionDialogWidget() { m_timer.cancel(); }

// Five ticks take the count from 5 to 0 and unlock the button; the sixth finds 0 and ends the
// timer, so the count never goes negative.
void CancelSubscriptionDialogWidget::onTick()
{
    if (m_countdown == 0) {
        m_timer.cancel();
        return;
    }
    --m_countdown;
    showCountdown();
}

void CancelSubscriptionDialogWidget::showCountdown()
{
    m_stop->setText(m_countdown > 0 ? QStringLiteral("Stop at period end (%1s)").arg(m_countdown)
                                    : QStringLiteral("Stop at period end"));
    m_stop->setEnabled(m_countdown == 0);
}

// Takes its text and date by value because the coroutine keeps them while suspended, when a
// caller's temporaries would be gone.
QCoro::Task<bool> showCancelSubscriptionDialog(QWidget *context, QDateTime renewDate, std::optional<QString> consequence,
                                               QString subscriptionLabel)
{
    DialogBuilder builder = [renewDate, consequence, subscriptionLabel](OrvaneModalRoute *) -> QWidget * {
        return new CancelSubscriptionDialogWidget(subscriptionLabel, renewDate, consequence);
    };
    OrvaneDialogOptions options;
    options.barrierDismissible = false;
    options.routeSettings = QStringLiteral("CancelSubscriptionDialog");
    const std::optional<QVariant> result = co_await showOrvaneDialog(context, std::move(builder), options);
    // The type is checked first because QVariant would also convert other values, such as a
    // non-zero number, to true.
    co_return result && result->typeId() == QMetaType::Bool && result->toBool();
}

} // namespace orvane
