/*
 * Shows the activity panel as a picture of the billing controller's state: each change signal runs
 * refresh, which leaves one of skeleton, grouped list or empty state in the list area. Sidebar
 * clicks are passed to the controller, and refresh writes the controller's selection back to the
 * sidebar. A widget that still fits the state is kept instead of rebuilt. Scrolling near the end
 * asks the controller for the next page, held back by its loading flags and a time gap.
 */
#include "app/billing/billing_transactions_body.h"

#include "app/billing/billing_empty_state_widget.h"
#include "app/billing/billing_grouped_transaction_list_widget.h"
#include "app/billing/billing_sidebar_filter_widget.h"
#include "app/billing/controller_billing.h"
#include "app/core/clock.h"
#include "app/core/spawn.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_skeleton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {

BillingTransactionsBody::BillingTransactionsBody(ControllerBilling &billing, QWidget *parent)
    : QWidget(parent), m_billing(billing)
{
    setObjectName(QStringLiteral("billingTransactionsBody"));
    // Made once and handed to each new list, so it outlives the lists that refresh replaces.
    m_scroll = new OrvaneScrollController(0.0, true, QStringLiteral("billingTransactions"), this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new BillingSidebarFilterWidget(
        m_billing.transactionFilterSelection(),
        [this](const BillingTransactionFilter &filter) { m_billing.toggleTransactionFilter(filter); }, this);
    m_sidebar->setFixedWidth(sidebarWidth);
    row->addWidget(m_sidebar);
    m_area = new QWidget(this);
    new QVBoxLayout(m_area);
    m_area->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_area, 1);
    connect(&m_billing, &ChangeNotifier::changed, this, &BillingTransactionsBody::refresh);
    // The signal reports later changes only, so the state the controller already has is drawn once
    // by hand.
    refresh();
}

QString BillingTransactionsBody::emptyMessage() const
{
    // A failed read is no empty history: say so instead of the empty text.
    if (m_billing.transactionsLoadFailed())
        return QStringLiteral("Could not load transactions.");
    const BillingTransactionFilterSelection &selection = m_billing.transactionFilterSelection();
    if (selection.isEmpty())
        return QStringLiteral("Select one or more types, or choose All to show every transaction.");
    if (selection.isAllTypesSelected())
        return QStringLiteral("AI usage, purchases, and other charges show up here.");
    // The purchase hint applies as soon as that type is among the selected ones, even beside
    // others.
    if (selection.isSelected(BillingTransactionFilter::tokenPurchase()))
        return QStringLiteral("Pay-as-you-go token checkouts appear here once you buy tokens.");
    return QStringLiteral("Nothing in the selected types yet.");
}

void BillingTransactionsBody::clearArea()
{
    // Deleted later and not at once, since refresh may be running inside a signal of the widget
    // being removed. Hiding takes it out of view and out of the layout's space until then.
    for (QWidget *shown : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_empty), m_skeleton}) {
        if (shown) {
            shown->hide();
            shown->deleteLater();
        }
    }
    // The old objects live on until the event loop deletes them, so the pointers are cleared now:
    // elsewhere non-null means shown.
    m_list = nullptr;
    m_empty = nullptr;
    m_skeleton = nullptr;
    m_emptyShown.clear();
}

void BillingTransactionsBody::refresh()
{
    m_sidebar->setSelection(m_billing.transactionFilterSelection());
    const QList<TokenTransactionRecord> &records = m_billing.transactions();
    // With records at hand a load leaves the list on screen; the skeleton is for having nothing to
    // show yet.
    if (m_billing.isLoadingTransactions() && records.isEmpty()) {
        if (m_skeleton)
            return;
        clearArea();
        m_skeleton = new OrvaneSkeletonLines(7, m_area);
        m_skeleton->setObjectName(QStringLiteral("billingTransactionsSkeleton"));
        // The cast holds because the constructor installs a QVBoxLayout; the plain QLayout has no
        // addWidget with stretch and alignment.
        auto *column = static_cast<QVBoxLayout *>(m_area->layout());
        column->setContentsMargins(20, 20, 20, 20);
        column->addWidget(m_skeleton, 0, Qt::AlignTop);
        return;
    }
    if (!records.isEmpty()) {
        // The loading mark belongs to paging alone, so it stays off during a first load or a
        // reload.
        const bool loadingMore = m_billing.isLoadingMoreTransactions() && !m_billing.isLoadingTransactions() &&
                                 !m_billing.isReloadingTransactions();
        if (m_list) {
            // Updating in place keeps the scroll area and the connections made below.
            m_list->setRecords(records, loadingMore);
            return;
        }
        clearArea();
        // Undoes the margins of 20 that the skeleton may have left.
        m_area->layout()->setContentsMargins(0, 0, 0, 0);
        m_list = new BillingGroupedTransactionListWidget(records, m_scroll, loadingMore, m_area);
        connect(m_list, &BillingGroupedTransactionListWidget::refreshRequested, this,
                [this] { spawn(m_billing.reloadTransactionsFromTop(), QStringLiteral("BillingView.refresh")); });
        QScrollBar *bar = m_list->scrollArea()->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &BillingTransactionsBody::onScrolled);
        // The range can change while the value stays put, as when rows are added or the panel is
        // resized, and valueChanged alone would miss that.
        connect(bar, &QScrollBar::rangeChanged, this, &BillingTransactionsBody::onScrolled);
        m_area->layout()->addWidget(m_list);
        return;
    }
    const QString message = emptyMessage();
    // The text depends on selection and load failure, so an empty state is reused only while its
    // message is the same.
    if (m_empty && m_emptyShown == message)
        return;
    clearArea();
    m_area->layout()->setContentsMargins(0, 0, 0, 0);
    m_empty = new BillingEmptyStateWidget(QStringLiteral("receipt_long"), QStringLiteral("No transactions"), message,
                                          m_area);
    m_emptyShown = message;
    m_area->layout()->addWidget(m_empty);
}

void BillingTransactionsBody::onScrolled()
{
    // A list waiting for deletion can still emit from its scroll bar.
    if (!m_list)
        return;
    const QScrollBar *bar = m_list->scrollArea()->verticalScrollBar();
    // With a maximum of 1000 the request starts at 760. A maximum of 0 means there is nothing to
    // scroll, and no page is asked for.
    if (bar->maximum() <= 0 || bar->value() < bar->maximum() - loadMoreReach)
        return;
    if (!m_billing.hasMoreTransactions() || m_billing.isLoadingMoreTransactions() || m_billing.isLoadingTransactions())
        return;
    const qint64 now = Clock::instance().nowMs();
    // Measured from the start of the last request: after one at 1000 ms, a call at 1300 is dropped
    // and one at 1400 passes.
    if (m_lastLoadMoreMs && now - *m_lastLoadMoreMs < loadMoreGapMs)
        return;
    m_lastLoadMoreMs = now;
    spawn(m_billing.loadMoreTransactions(), QStringLiteral("BillingView.loadMore"));
}

void BillingTransactionsBody::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOrvaneRoundedBox(painter, QRectF(rect()), 14, QColor::fromRgba(0xFF191B27), QColor(255, 255, 255, 15), 1);
    painter.setPen(QPen(QColor(255, 255, 255, 15), 1));
    // Stops one pixel short at both ends, so the translucent line does not overlap the equally
    // translucent border.
    painter.drawLine(QPointF(sidebarWidth, 1), QPointF(sidebarWidth, height() - 1));
}

} // namespace orvane
