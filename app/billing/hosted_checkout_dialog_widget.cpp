/*
 * Shows the order of a token purchase in a dialog and opens its payment page in the browser on a
 * button press. The static show wraps the widget in a dialog shell and awaits the closing value.
 * Inside, openCheckoutInBrowser changes m_opening and m_opened, and refresh turns those two flags
 * into the info text, the button label and its enabled state, so it has to follow each change of
 * them.
 */
#include "app/billing/hosted_checkout_dialog_widget.h"

#include "app/ai/markup/conversation_context_helper.h"
#include "app/billing/checkout_order_summary_helper.h"
#include "app/billing/hosted_checkout.h"
#include "app/billing/token_purchase_pricing_helper.h"
#include "app/ui/guarded_buttons.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

HostedCheckoutDialogWidget::HostedCheckoutDialogWidget(TokenCheckoutLaunch launch, QWidget *parent)
    : QWidget(parent), m_launch(std::move(launch))
{
    const QString amount = TokenPurchasePricingHelper::formatUsd(m_launch.usd);
    const QString tokens = ConversationContextHelper::_formatGroupedNumber(m_launch.totalTokens);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_summary = new QLabel(CheckoutOrderSummaryHelper::bodySummary(m_launch, tokens, amount), this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto *card = new QWidget(this);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->addWidget(new QLabel(QStringLiteral("ORDER"), card));
    // An order of several lines gets one row per line with its own price. Otherwise a single
    // enlarged row shows the order with the full amount.
    if (m_launch.composition.hasMultipleLines()) {
        for (const CheckoutOrderLine &line : m_launch.composition.orderLines) {
            auto *row = new QHBoxLayout;
            row->addWidget(new QLabel(line.label, card), 1);
            row->addWidget(new QLabel(TokenPurchasePricingHelper::formatUsd(line.usd), card));
            cardLayout->addLayout(row);
        }
    } else {
        auto *row = new QHBoxLayout;
        auto *primary = new QLabel(CheckoutOrderSummaryHelper::orderPrimaryLine(m_launch, tokens), card);
        QFont large = primary->font();
        // Scaled from the label's own font, so a 10 point font becomes 13 and the row follows the
        // application's font size.
        large.setPointSizeF(large.pointSizeF() * 1.3);
        primary->setFont(large);
        row->addWidget(primary, 1);
        auto *total = new QLabel(amount, card);
        total->setFont(large);
        row->addWidget(total);
        cardLayout->addLayout(row);
    }
    cardLayout->addWidget(new QLabel(CheckoutOrderSummaryHelper::orderSecondaryLine(m_launch), card));
    layout->addWidget(card);

    m_info = new QLabel(this);
    m_info->setWordWrap(true);
    layout->addWidget(m_info);

    m_button = new GuardedElevatedButton([this]() { return openCheckoutInBrowser(); }, openLabel, std::nullopt, this);
    layout->addWidget(m_button);
    // m_info has no text until this call.
    refresh();
}

void HostedCheckoutDialogWidget::refresh()
{
    m_info->setText(m_opened ? CheckoutOrderSummaryHelper::checkoutInfoAfterOpen(m_launch)
                             : CheckoutOrderSummaryHelper::checkoutInfoBeforeOpen(m_launch));
    // Opening takes precedence over opened, so a second attempt also shows the opening label while
    // it runs.
    m_button->setText(m_opening ? openingLabel : (m_opened ? reopenLabel : openLabel));
    m_button->setEnabled(!m_opening);
}

QCoro::Task<void> HostedCheckoutDialogWidget::openCheckoutInBrowser()
{
    // Ignores a press while an attempt is under way, so one attempt opens one page.
    if (m_opening)
        co_return;
    m_opening = true;
    refresh();
    QPointer<HostedCheckoutDialogWidget> self(this);
    // The dialog itself is passed as the screen, so the messenger for a failure notice is looked
    // up from here.
    const bool opened = HostedCheckout::openCheckoutPage(QPointer<QWidget>(this), m_launch.checkoutUrl);
    // The widget may have been deleted during the call; no member can be touched then.
    if (!self)
        co_return;
    // Set on success and not taken back: a later failed attempt leaves the reopen label and the
    // after-open text.
    if (opened)
        m_opened = true;
    m_opening = false;
    refresh();
}

QCoro::Task<std::optional<bool>> HostedCheckoutDialogWidget::show(QPointer<QWidget> screen, TokenCheckoutLaunch launch)
{
    // The launch is captured by value, so the builder does not depend on this coroutine's
    // parameter.
    const DialogBuilder builder = [launch](OrvaneModalRoute *) -> QWidget * {
        OrvaneDialogShellOptions shell;
        shell.title = CheckoutOrderSummaryHelper::dialogTitle(launch);
        shell.subtitle = QStringLiteral("Secure checkout powered by Visa Acceptance Solutions");
        shell.maxWidth = 480;
        shell.content = new HostedCheckoutDialogWidget(launch);
        return new OrvaneDialogShell(shell);
    };
    AppDialogOptions options;
    options.barrierDismissible = false;
    const std::optional<QVariant> answer = co_await showAppDialog(screen.data(), builder, options);
    // No answer and an answer of another type both become nullopt, which keeps them apart from an
    // explicit false.
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer->toBool();
}

} // namespace orvane
