/*
 * Shows a wallet chip that opens the billing view while a user is signed in, and collapses to
 * nothing otherwise. Account changes lead to rebuild(), which drops the old chip, makes a new one
 * if needed, then updates visibility and geometry. The size hint follows the chip, so the
 * surrounding layout sees the change.
 */
#include "app/billing/account_billing_chip_widget.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_toolbar_lone_chip.h"
#include "app/ui/orvane_toolbar_metrics.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace orvane {

namespace {

constexpr int kBillingChipIcon = 16;

} // namespace

AccountBillingChipWidget::AccountBillingChipWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountBillingChip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Only signing in or out changes the chip; balance updates do not.
    connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, this, [this] {
        // m_signedIn holds the state the chip was last built for, so other account changes leave
        // the existing chip alone.
        if (appContainer().read<ControllerAccount>().isUserSignedIn() != m_signedIn)
            rebuild();
    });
    // The signal reports only later changes, so the current state has to be applied here.
    rebuild();
}

QSize AccountBillingChipWidget::sizeHint() const { return m_chip ? m_chip->sizeHint() : QSize(0, 0); }

void AccountBillingChipWidget::rebuild()
{
    m_signedIn = appContainer().read<ControllerAccount>().isUserSignedIn();
    if (m_chip) {
        layout()->removeWidget(m_chip);
        m_chip->hide();
        // Deletion waits for the event loop, so a rebuild reached from the chip's own click
        // handler does not destroy it mid-call. Hiding it first keeps it off screen until then.
        m_chip->deleteLater();
        // Must be null before the sign-in branch: when signed out, sizeHint() and the visibility
        // test below rely on it.
        m_chip = nullptr;
    }
    if (m_signedIn) {
        auto *content = new QWidget;
        auto *inner = new QHBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(6);
        auto *icon = new QLabel(content);
        icon->setObjectName(QStringLiteral("accountBillingChipIcon"));
        icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("account_balance_wallet"), kBillingChipIcon,
                                            rgba(OrvaneColors::mutedText), devicePixelRatioF()));
        inner->addWidget(icon);
        auto *text = new QLabel(label, content);
        text->setObjectName(QStringLiteral("accountBillingChipLabel"));
        text->setTextFormat(Qt::PlainText);
        text->setFont(orvaneFont(OrvaneToolbarMetrics::labelSizeOf(this), 700));
        inner->addWidget(text);
        // The click callback holds a guarded pointer, which turns null once this widget is
        // destroyed, so a late call does nothing.
        QPointer<AccountBillingChipWidget> self(this);
        m_chip = new OrvaneToolbarLoneChip(
            content,
            [self] {
                if (self)
                    appContainer().read<ControllerNavigator>().goToBillingView(self);
            },
            tooltip, QMarginsF(12, 8, 12, 8), std::nullopt, std::nullopt, this);
        m_chip->setObjectName(QStringLiteral("accountBillingChipButton"));
        m_chip->setAccessibleName(label);
        layout()->addWidget(m_chip);
    }
    // Showing a widget that has no parent yet would open it as a window of
    // its own, which takes the keyboard from the main window; without a
    // parent it is shown with the header that it is placed in.
    if (!m_chip)
        hide();
    else if (isHidden() && parentWidget())
        show();
    updateGeometry();
}

} // namespace orvane
