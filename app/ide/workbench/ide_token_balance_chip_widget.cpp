/*
 * Shows the account's token balance and follows its changes. Each change notice from the account
 * runs rebuild(), which discards the old display and makes a new one only if a user is signed in;
 * size and visibility follow from whether a display exists.
 */
#include "app/ide/workbench/ide_token_balance_chip_widget.h"

#include "app/account/controller_account.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/billing/ide_token_display.h"
#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"

#include <QHBoxLayout>
#include <QPointer>

namespace orvane {

IdeTokenBalanceChipWidget::IdeTokenBalanceChipWidget(bool compact, QWidget *parent)
    : QWidget(parent), m_compact(compact)
{
    setObjectName(QStringLiteral("ideTokenBalanceChip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

QSize IdeTokenBalanceChipWidget::sizeHint() const { return m_display ? m_display->sizeHint() : QSize(0, 0); }

void IdeTokenBalanceChipWidget::rebuild()
{
    if (m_display) {
        layout()->removeWidget(m_display);
        // Hidden at once because deleteLater() waits for the event loop; the delay lets a rebuild
        // set off by the display's own tap finish that call first.
        m_display->hide();
        m_display->deleteLater();
        m_display = nullptr;
    }
    const ControllerAccount &account = appContainer().read<ControllerAccount>();
    if (account.isUserSignedIn()) {
        // A missing user record counts as 0, which also sets the display's flag for a balance of
        // zero or less.
        const qint64 balance = account.user() ? account.user()->tokenBalance : 0;
        QPointer<IdeTokenBalanceChipWidget> self(this);
        m_display = new IdeTokenDisplay(ConversationContextHelper::_formatGroupedNumber(balance), balance <= 0,
                                        m_compact,
                                        [self] {
                                            if (self)
                                                appContainer().read<ControllerNavigator>().goToBillingView(self);
                                        },
                                        this);
        layout()->addWidget(m_display);
    }
    setVisible(m_display != nullptr);
    // sizeHint() depends on the display, so the parent layout must ask again.
    updateGeometry();
}

} // namespace orvane
