/*
 * Shows the cashout dialog and runs its one request. The shell's options are assembled before the
 * base class is constructed, and the constructor then takes the content widget and the button back
 * out of them to fill and connect. Button and Return key both lead to _submit(), which checks the
 * typed amount, marks the dialog busy, waits for the controller and either closes the route with
 * true or shows the failure. showMarketplaceCashoutDialog() turns the route's result into an
 * optional bool for the caller.
 */
#include "app/roadmap/marketplace_cashout_dialog_widget.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/roadmap/controller_marketplace.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_snack_bar_text.h"
#include "app/ui/theme_helper.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

namespace {

// Fixed notation with two decimals, so 12.5 reads "12.50" and a large balance is not written with
// an exponent.
QString marketplaceTwoDecimals(double usd) { return QString::number(usd, 'f', 2); }

} // namespace

// Static because it runs while the base class is still to be constructed, when no member of the
// dialog may be used.
OrvaneDialogShellOptions MarketplaceCashoutDialogWidget::shellOptions(ControllerMarketplace &controller,
                                                                      QWidget *content, OrvaneButton *request)
{
    OrvaneDialogShellOptions options;
    options.title = QStringLiteral("Cash out earnings");
    options.subtitle = QStringLiteral("Available balance: $") + marketplaceTwoDecimals(controller.marketplaceEarningsUsd());
    options.icon = QStringLiteral("payments");
    options.maxWidth = 440;
    options.content = content;
    options.actions = QList<QWidget *>{request};
    return options;
}

MarketplaceCashoutDialogWidget::MarketplaceCashoutDialogWidget(ControllerMarketplace &controller,
                                                               OrvaneModalRoute *route, QWidget *parent)
    : OrvaneDialogShell(shellOptions(controller, new QWidget, new OrvaneButton(QStringLiteral("Request cashout"),
                                                                                ThemeHelper::orvaneFilledButtonStyle())),
                        parent),
      m_controller(controller), m_route(route)
{
    setObjectName(QStringLiteral("MarketplaceCashoutDialog"));
    QWidget *content = options().content;
    // The content and the button were created inside the base class call, where no member could
    // hold them, so they are fetched back from the shell's options. This relies on the request
    // button being the first action in shellOptions().
    m_request = qobject_cast<OrvaneButton *>(options().actions->first());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *note = new QLabel(QStringLiteral("Orvane retains %1% on each marketplace sale. Additional payout providers "
                                           "(PayPal, bank transfer, etc.) will be added soon.")
                                .arg(controller.commissionPercent()),
                            content);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addWidget(new QLabel(QStringLiteral("Amount (USD)"), content));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("$ "), content));
    m_amount = new QLineEdit(content);
    m_amount->setObjectName(QStringLiteral("MarketplaceCashoutAmount"));
    // A hint to on-screen keyboards only. It does not restrict what can be typed or pasted, so
    // _submit() still has to parse the text.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(m_amount, 1);
    column->addLayout(row);
    connect(m_request, &QAbstractButton::clicked, this,
            [this] { spawn(_submit(), QStringLiteral("MarketplaceCashoutDialog.submit")); });
    connect(m_amount, &QLineEdit::returnPressed, this, [this] {
        // A disabled button stops clicks but not the Return key in the field, so the key needs its
        // own check against a second request.
        if (!m_busy)
            spawn(_submit(), QStringLiteral("MarketplaceCashoutDialog.submit"));
    });
}

void MarketplaceCashoutDialogWidget::setBusy(bool busy)
{
    m_busy = busy;
    m_request->setBusy(busy);
    m_request->setEnabled(!busy);
}

void MarketplaceCashoutDialogWidget::showMessage(const QString &text)
{ showOrvaneSnackBarText(this, text); }

QCoro::Task<void> MarketplaceCashoutDialogWidget::_submit()
{
    bool ok = false;
    const double amount = m_amount->text().trimmed().toDouble(&ok);
    // Infinity, NaN and negative amounts parse as numbers but are no amount
    // anybody can be paid.
    if (!ok || !std::isfinite(amount) || amount < 0) {
        showMessage(QStringLiteral("Enter a valid amount."));
        co_return;
    }
    // The dialog can be closed while the request runs, so no member may be touched after the wait
    // until this pointer has been checked.
    QPointer<MarketplaceCashoutDialogWidget> self(this);
    setBusy(true);
    const std::optional<QString> failure = co_await m_controller.requestCashout();
    if (!self)
        co_return;
    // Cleared before the outcome is looked at, so after a failure the dialog stays open and can be
    // submitted again.
    setBusy(false);
    if (!failure) {
        showMessage(QStringLiteral("Cashout request submitted. Payout providers will be available soon."));
        // The route is held by a QPointer and may already be gone. The popped true is what the
        // waiting caller receives.
        if (m_route)
            m_route->pop(QVariant(true));
        co_return;
    }
    showMessage(*failure);
}

QCoro::Task<std::optional<bool>> showMarketplaceCashoutDialog(QWidget *context)
{
    ControllerMarketplace &controller = appContainer().read<ControllerMarketplace>();
    ControllerMarketplace *used = &controller;
    const DialogBuilder builder = [used](OrvaneModalRoute *route) -> QWidget * {
        return new MarketplaceCashoutDialogWidget(*used, route);
    };
    const std::optional<QVariant> result = co_await showAppDialog(context, builder);
    // No result means the dialog was dismissed, which stays distinct from false.
    if (!result)
        co_return std::nullopt;
    co_return result->toBool();
}

} // namespace orvane
