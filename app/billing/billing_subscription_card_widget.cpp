/*
 * Shows one subscription as a card and lets the user stop or reactivate it. Static helpers turn
 * the model into title, schedule, price and explanation texts, and setSubscription rebuilds the
 * card's body from them. The one action button depends on cancelAtPeriodEnd and starts a
 * coroutine, stop or resume, that calls the billing controller. Neither coroutine updates the card
 * on success: the new state appears when setSubscription is called again. Failures go to a snack
 * bar.
 */
#include "app/billing/billing_subscription_card_widget.h"

#include "app/billing/billing_period.h"
#include "app/billing/billing_text_label.h"
#include "app/billing/cancel_subscription_dialog_widget.h"
#include "app/billing/controller_billing.h"
#include "app/core/spawn.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QRgb kCardWarning = 0xFFF7951F;

// Missing, empty and whitespace-only texts all count as no text.
bool subscriptionHasText(const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); }

} // namespace

// Converted to local time before the date is taken, so 02:00 UTC on the 5th reads as the 4th at
// UTC-5. The fixed US English locale keeps month names in line with the English texts around them.
QString BillingSubscriptionCardWidget::dateText(const QDateTime &time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

// A domain goes by its own name; one with a blank name falls back to the type's label, like the
// other types.
QString BillingSubscriptionCardWidget::titleFor(const SubscriptionModel &subscription)
{
    if (subscription.type == SubscriptionType::domain && subscriptionHasText(subscription.domainName))
        return subscription.domainName->trimmed();
    return SubscriptionTypes::label(subscription.type);
}

// Gives, for example, "Monthly · Renews " and the date. With cancelAtPeriodEnd set, the same
// renewDate is presented as the last active day.
QString BillingSubscriptionCardWidget::scheduleLineFor(const SubscriptionModel &subscription)
{
    return BillingPeriods::label(subscription.period) + QStringLiteral(" \u00b7 ") +
           (subscription.cancelAtPeriodEnd ? QStringLiteral("Active until ") : QStringLiteral("Renews ")) +
           dateText(subscription.renewDate);
}

// Only gitStorage carries the suffix: an amount of 5 reads "$5/month" there and "$5" for the other
// types.
QString BillingSubscriptionCardWidget::priceFor(const SubscriptionModel &subscription)
{
    const QString price = BillingConstantsHelper::formatUsd(subscription.usdAmount);
    return subscription.type == SubscriptionType::gitStorage ? price + QStringLiteral("/month") : price;
}

// Picks the line under the title. Unpaid storage in its deletion grace comes before the type
// texts, because that warning must replace the ordinary description. An empty result means the
// card shows no explanation.
std::optional<QString> BillingSubscriptionCardWidget::explanationFor(const SubscriptionModel &subscription)
{
    if (subscription.isStorageDeletionGrace()) {
        // The deletion date may be missing; the warning is still given, only without a day.
        if (const std::optional<QDateTime> on = subscription.storageDeletionOn())
            return QStringLiteral("Version storage is unpaid. This project will be deleted on ") + dateText(*on) +
                   QStringLiteral(" unless you renew.");
        return QStringLiteral("Version storage is unpaid. This project will be deleted unless you renew.");
    }
    switch (subscription.type) {
    case SubscriptionType::gitStorage:
        return QStringLiteral("Billed monthly on this project. Capacity only goes up. If payment stops, the project is "
                              "deleted 31 days later.");
    case SubscriptionType::domain:
        // The name is tested before it is dereferenced; a blank one takes the general text below.
        // Whether the domain counts as attached depends only on projectId having text.
        if (subscriptionHasText(subscription.domainName))
            return subscription.domainName->trimmed() + QStringLiteral(" \u2014 yearly on your account") +
                   (subscriptionHasText(subscription.projectId) ? QStringLiteral(", attached to a site")
                                                                : QStringLiteral(", not attached to a site")) +
                   QStringLiteral(". Unpaid names are released.");
        return QStringLiteral("Yearly domain on your account. Unpaid names are released. Deleting a project unlinks the "
                              "name; it does not cancel billing.");
    case SubscriptionType::hosting:
        return QStringLiteral("If hosting is not paid at renew, the live site is taken down within 24 hours.");
    case SubscriptionType::support:
    case SubscriptionType::deployMaintenance:
        break;
    }
    return std::nullopt;
}

// The text handed to the cancel dialog, describing what follows once payment stops. It is separate
// from explanationFor, which describes the running subscription. Support and deployMaintenance
// have no such text.
std::optional<QString> BillingSubscriptionCardWidget::consequenceFor(SubscriptionType type)
{
    switch (type) {
    case SubscriptionType::hosting:
        return QStringLiteral("The live site is taken down within 24 hours after the paid period ends.");
    case SubscriptionType::gitStorage:
        return QStringLiteral("We then email that the project will be deleted in 30 days, send one more email on day "
                              "30, and delete the project the next day.");
    case SubscriptionType::domain:
        return QStringLiteral("We email 30, 15, and 1 day before renew. If it is unpaid, the name is released at the "
                              "registrar. Deleting a project unlinks the domain; it stays on your account.");
    case SubscriptionType::support:
    case SubscriptionType::deployMaintenance:
        break;
    }
    return std::nullopt;
}

// The controller is kept by reference, so it must outlive the card and any stop or resume still
// running.
BillingSubscriptionCardWidget::BillingSubscriptionCardWidget(const SubscriptionModel &subscription,
                                                             ControllerBilling &billing, QWidget *parent)
    : QWidget(parent), m_billing(billing)
{
    setObjectName(QStringLiteral("billingSubscriptionCard"));
    // The layout has to exist before setSubscription, which adds the body to it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setSubscription(subscription);
}

// Replaces the whole body instead of updating labels, since the explanation, the notice and the
// button's role can all come or go with the model. m_action points into the current body and is
// replaced along with it.
void BillingSubscriptionCardWidget::setSubscription(const SubscriptionModel &subscription)
{
    m_subscription = subscription;
    if (m_body) {
        // Hidden at once, so the old body takes no room beside the new one. It is deleted later
        // because this call may come while a click on its button is still being handled.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = billingTextLabel(titleFor(subscription), m_body, 14, 600, 0xFFF2F2F2);
    title->setObjectName(QStringLiteral("billingSubscriptionTitle"));
    texts->addWidget(title);
    QLabel *schedule = billingTextLabel(scheduleLineFor(subscription), m_body, 12, 400, OrvaneColors::mutedText);
    schedule->setObjectName(QStringLiteral("billingSubscriptionSchedule"));
    texts->addWidget(schedule);
    top->addLayout(texts, 1);
    QLabel *price = billingTextLabel(priceFor(subscription), m_body, 14, 700, 0xFFF2F2F2);
    price->setObjectName(QStringLiteral("billingSubscriptionPrice"));
    // Keeps the amount on one line; the texts beside it have the stretch and give way instead.
    price->setWordWrap(false);
    top->addWidget(price, 0, Qt::AlignTop);
    column->addLayout(top);
    if (const std::optional<QString> explanation = explanationFor(subscription)) {
        // The same test chose the warning text in explanationFor, so wording and colour agree.
        const bool warning = subscription.isStorageDeletionGrace();
        QLabel *line = billingTextLabel(*explanation, m_body, 12, 400, warning ? kCardWarning : OrvaneColors::mutedText);
        line->setObjectName(QStringLiteral("billingSubscriptionExplanation"));
        column->addWidget(line);
    }
    QPointer<BillingSubscriptionCardWidget> self(this);
    // Exactly one button is made: Reactivate for a subscription already set to end, Stop
    // otherwise.
    if (subscription.cancelAtPeriodEnd) {
        QLabel *notice = billingTextLabel(
            QStringLiteral("Cancels at end of period \u2014 service stays active until renew date."), m_body, 12, 500,
            kCardWarning);
        notice->setObjectName(QStringLiteral("billingSubscriptionCancelNotice"));
        column->addWidget(notice);
        m_action = new OrvaneButton(QStringLiteral("Reactivate subscription"), ThemeHelper::orvaneOutlinedButtonStyle(),
                                    m_body);
        connect(m_action, &QAbstractButton::clicked, this,
                [self] { spawn(self->resume(), QStringLiteral("BillingSubscriptionCard.resume")); });
    } else {
        m_action = new OrvaneButton(QStringLiteral("Stop subscription"), ThemeHelper::orvaneOutlinedButtonStyle(), m_body);
        connect(m_action, &QAbstractButton::clicked, this,
                [self] { spawn(self->stop(), QStringLiteral("BillingSubscriptionCard.stop")); });
    }
    m_action->setObjectName(QStringLiteral("billingSubscriptionAction"));
    column->addWidget(m_action, 0, Qt::AlignRight);
    // A child created under a parent that is already visible stays hidden until it is shown.
    m_body->show();
}

// Asks for confirmation, then cancels. The card may be rebuilt or destroyed while the dialog or
// the request is pending, so no member is read through this after the first co_await.
QCoro::Task<void> BillingSubscriptionCardWidget::stop()
{
    QPointer<BillingSubscriptionCardWidget> self(this);
    // Copied, so the subscription cancelled is the one the user confirmed even if setSubscription
    // swaps the model meanwhile.
    const SubscriptionModel subscription = m_subscription;
    ControllerBilling &billing = m_billing;
    QCoro::Task<bool> asking = showCancelSubscriptionDialog(this, subscription.renewDate,
                                                            consequenceFor(subscription.type),
                                                            SubscriptionTypes::label(subscription.type));
    const bool confirmed = co_await std::move(asking);
    // A refusal ends here, and so does a card that vanished while the dialog was open: nothing is
    // cancelled then.
    if (!confirmed || !self)
        co_return;
    QCoro::Task<std::optional<QString>> cancelling = billing.cancelSubscription(subscription.id);
    const std::optional<QString> failure = co_await std::move(cancelling);
    // Checked again, as the card may go during the request; the request still runs to its end.
    if (self)
        self->showFailure(failure);
}

// Starts at once without asking. The members are read before the first suspension, and the guard
// is checked after it.
QCoro::Task<void> BillingSubscriptionCardWidget::resume()
{
    QPointer<BillingSubscriptionCardWidget> self(this);
    QCoro::Task<std::optional<QString>> resuming = m_billing.reactivateSubscription(m_subscription.id);
    const std::optional<QString> failure = co_await std::move(resuming);
    if (self)
        self->showFailure(failure);
}

// An empty optional means success and shows nothing. Otherwise the text appears if a messenger is
// found from this card.
void BillingSubscriptionCardWidget::showFailure(const std::optional<QString> &failure)
{
    if (!failure)
        return;
    if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(this))
        messenger->showSnackBar({.key = QStringLiteral("billingSubscriptionFailure"), .content = *failure});
}

// The background belongs to the card and not to the body, so it stays in place while the body is
// swapped.
void BillingSubscriptionCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOrvaneRoundedBox(painter, QRectF(rect()), 12, QColor::fromRgba(0xFF242736), QColor(255, 255, 255, 15), 1);
}

} // namespace orvane
