/*
 * Builds a scrolling list of transaction groups and rebuilds its whole content whenever the
 * records change. Both the constructor and setRecords store their input and end in fill, which
 * groups the records by date, builds one panel of rows per group and swaps the result into the
 * scroll area. The column header and the scroll area are made once and survive each refill, so the
 * scroll position can be carried over. A separate path watches the wheel on the viewport and turns
 * a long enough upward run at the top into refreshRequested; the records themselves are not
 * touched by it.
 */
#include "app/billing/billing_grouped_transaction_list_widget.h"

#include "app/billing/billing_icon_tile.h"
#include "app/billing/billing_text_label.h"
#include "app/billing/billing_transaction_amount_cells.h"
#include "app/billing/billing_transaction_column_header.h"
#include "app/billing/billing_transaction_grouper.h"
#include "app/billing/billing_transaction_helper.h"
#include "app/billing/billing_transaction_list_row_layout.h"
#include "app/billing/billing_type_colors.h"
#include "app/core/clock.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_edge_fade.h"
#include "app/ui/orvane_scrollable.h"
#include "app/ui/orvane_skeleton.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvane {

namespace {

constexpr int kRowTile = 34;

// Builds one row: an icon tile tinted from the record's accent, a title with an optional subtitle,
// and the amount cells. The same accent is used solid for the icon and at 0.14 alpha for the tile
// behind it.
QWidget *billingTransactionRow(const TokenTransactionRecord &record, const QDateTime &now)
{
    const QRgb accent = BillingTypeColors::accentForRecord(record);
    QLabel *tile = billingIconTile(BillingTransactionHelper::iconFor(record), kRowTile, 17, rgba(accent),
                                   withAlphaColor(accent, 0.14), 9);
    auto *body = new QWidget;
    auto *texts = new QVBoxLayout(body);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    QLabel *title = billingTextLabel(BillingTransactionHelper::titleFor(record), body, 13, 600, 0xFFF2F2F2);
    title->setObjectName(QStringLiteral("billingRowTitle"));
    texts->addWidget(title);
    const QString subtitle = BillingTransactionHelper::subtitleFor(record, now);
    // An empty subtitle gets no label at all, so the title is not pushed off centre by a blank
    // second line.
    if (!subtitle.isEmpty()) {
        QLabel *line = billingTextLabel(subtitle, body, 11, 400, OrvaneColors::mutedText);
        line->setObjectName(QStringLiteral("billingRowSubtitle"));
        texts->addWidget(line);
    }
    auto *row = new BillingTransactionListRowLayout(tile, body, new BillingTransactionAmountCells(record), 10);
    row->setObjectName(QStringLiteral("billingTransactionRow"));
    // The record id is the only mark on the row that ties it back to its record.
    row->setAccessibleName(record.id);
    return row;
}

// One rounded panel per date group, with a hairline before each row but the first: three rows get
// two dividers, a single row none.
QWidget *billingGroupPanel(const BillingTransactionGroup &group, const QDateTime &now)
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("billingGroupPanel"));
    // The id selector limits the background and the radius to the panel; a bare rule would also
    // reach the labels and frames inside it.
    panel->setStyleSheet(QStringLiteral("#billingGroupPanel { background: #1E2130; border-radius: 10px; }"));
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < group.records.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame(panel);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.06);"));
            rows->addWidget(divider);
        }
        rows->addWidget(billingTransactionRow(group.records.at(i), now));
    }
    return panel;
}

} // namespace

BillingGroupedTransactionListWidget::BillingGroupedTransactionListWidget(QList<TokenTransactionRecord> records,
                                                                         OrvaneScrollController *scrollController,
                                                                         bool showLoadingMore, QWidget *parent)
    : QWidget(parent), m_records(std::move(records)), m_showLoadingMore(showLoadingMore)
{
    setObjectName(QStringLiteral("billingGroupedTransactionList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BillingTransactionColumnHeaderBar(this));
    m_area = new QScrollArea;
    m_area->setObjectName(QStringLiteral("billingTransactionScroll"));
    // The content follows the viewport's width, which is why the horizontal bar can be switched
    // off below.
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->viewport()->setAutoFillBackground(false);
    new OrvaneScrollable(m_area, scrollController);
    // After the scrollable's own filter, so this one sees the wheel first.
    m_area->viewport()->installEventFilter(this);
    column->addWidget(new OrvaneScrollEdgeFade(m_area, scrollController, 36), 1);
    fill();
}

void BillingGroupedTransactionListWidget::setRecords(QList<TokenTransactionRecord> records, bool showLoadingMore)
{
    m_records = std::move(records);
    m_showLoadingMore = showLoadingMore;
    fill();
}

// Replaces the scrolled content from m_records and m_showLoadingMore, so both must be set before
// the call. The group labels and the footer flag are recomputed here too, which keeps the getters
// in step with what is on screen.
void BillingGroupedTransactionListWidget::fill()
{
    // Read before the swap, since setting a new widget changes the scroll bar's range and may move
    // its value.
    const int kept = m_area->verticalScrollBar()->value();
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(0);
    m_groupLabels.clear();
    // Read once, so the grouping and the row subtitles judge their dates against the same instant
    // even if midnight passes during the build.
    const QDateTime now = Clock::instance().now();
    const QList<BillingTransactionGroup> groups = BillingTransactionGrouper::groupByDate(m_records, now);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (i > 0)
            column->addSpacing(groupSpacing);
        QLabel *label = billingTextLabel(groups.at(i).label, content, 12, 600, OrvaneColors::mutedText);
        label->setObjectName(QStringLiteral("billingGroupLabel"));
        column->addWidget(label);
        column->addSpacing(8);
        column->addWidget(billingGroupPanel(groups.at(i), now));
        m_groupLabels.append(groups.at(i).label);
    }
    // An empty list shows no skeleton even when loading was asked for, so isShowingLoadingMore can
    // be false after setRecords was given true.
    m_footerSkeleton = m_showLoadingMore && !m_records.isEmpty();
    if (m_footerSkeleton) {
        column->addSpacing(12);
        auto *skeleton = new OrvaneSkeletonLines(3, content);
        skeleton->setObjectName(QStringLiteral("billingLoadingMore"));
        column->addWidget(skeleton);
    } else {
        column->addSpacing(16);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // viewport.
    column->addStretch(1);
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    m_area->setWidget(content);
    // The scroll bar clamps the value to its new range, so a list that became shorter lands at its
    // end.
    m_area->verticalScrollBar()->setValue(kept);
}

// Adds up upward wheel travel while the list is at its top. Three events of -40 bring m_pull to
// 40, 80 and 120; the third reaches 100, resets the sum and emits once. A wheel event in the other
// direction, or one away from the top, starts the sum again from zero. The event is only observed:
// the base class returns false, so scrolling goes on as usual.
bool BillingGroupedTransactionListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Wheel) {
        const double delta = OrvaneScrollable::wheelDelta(static_cast<QWheelEvent *>(event), Qt::Vertical);
        if (delta < 0 && m_area->verticalScrollBar()->value() <= 0) {
            m_pull -= delta;
            if (m_pull >= pullToRefreshDistance) {
                m_pull = 0;
                emit refreshRequested();
            }
        } else {
            m_pull = 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
