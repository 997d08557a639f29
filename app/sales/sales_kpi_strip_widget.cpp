/*
 * Lays out key-figure cards in a grid and reflows them as the strip's width changes. The
 * constructor builds one card for each item, in item order; later resizes only move those same
 * cards between grid cells. A width is turned into a column count by columnsForWidth, and relayout
 * alone records that count and applies it. The two static delta helpers supply both the badge on a
 * card and the earnings line of the overview panel, so the same change reads alike in both places.
 */
#include "app/sales/sales_kpi_strip_widget.h"

#include "app/sales/sales_metrics_helper.h"
#include "app/ui/orvane_focus_ring.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

namespace {

// One key figure; a card with an action is one button.
class SalesKpiCard : public QWidget {
public:
    SalesKpiCard(const SalesKpiItem &item, QWidget *parent) : QWidget(parent), m_onTap(item.onTap)
    {
        setObjectName(QStringLiteral("SalesKpiCard"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#SalesKpiCard { background: rgba(26,26,38,0.6); border: 1px solid "
                                     "rgba(36,39,54,0.35); border-radius: 8px; }"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        auto *head = new QHBoxLayout;
        auto *label = new QLabel(item.label, this);
        label->setStyleSheet(QStringLiteral("color: #FBB03A;"));
        head->addWidget(label, 1);
        // A card without a callback gets no arrow, hand cursor or keyboard focus, so it doesn't
        // look or act like a button.
        if (m_onTap) {
            head->addWidget(new QLabel(QStringLiteral("›"), this));
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
            OrvaneFocusRing::track();
        }
        column->addLayout(head);
        auto *value = new QLabel(item.value, this);
        value->setObjectName(QStringLiteral("SalesKpiValue"));
        value->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
        column->addWidget(value);
        // The spoken name carries more than the card shows: the hint appears nowhere on screen,
        // and the caption is spoken even when the badge has taken its place.
        QStringList spoken{item.label, item.value};
        if (item.hint)
            spoken.append(*item.hint);
        // Badge and caption share one slot, so a card shows one or the other.
        if (item.delta && item.delta->showBadge()) {
            auto *badge = new QLabel(SalesKpiStripWidget::deltaText(*item.delta, false), this);
            badge->setObjectName(QStringLiteral("SalesDeltaBadge"));
            badge->setToolTip(QStringLiteral("vs ") + item.delta->previousLabel);
            badge->setStyleSheet(QStringLiteral("color: %1;").arg(SalesKpiStripWidget::deltaColor(*item.delta)));
            column->addWidget(badge);
        } else {
            auto *caption = new QLabel(item.caption, this);
            caption->setObjectName(QStringLiteral("SalesKpiCaption"));
            caption->setWordWrap(true);
            caption->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
            column->addWidget(caption);
        }
        spoken.append(item.caption);
        setAccessibleName(spoken.join(QStringLiteral(", ")));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The ring is painted after the base class so that it lies on top.
        QWidget::paintEvent(event);
        QPainter painter(this);
        OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 8);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the card, so pressing and then dragging off before letting
        // go cancels the tap.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // A key that triggers the action is used up here; others go to the base class, which lets
        // them travel on to the parent.
        if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            m_onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

SalesKpiStripWidget::SalesKpiStripWidget(QList<SalesKpiItem> items, QWidget *parent)
    : QWidget(parent), m_items(std::move(items))
{
    setObjectName(QStringLiteral("SalesKpiStrip"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(8);
    for (const SalesKpiItem &item : m_items)
        m_cards.append(new SalesKpiCard(item, this));
    m_filler = new QWidget(this);
    m_filler->hide();
    // This uses the width before any parent layout has sized the strip; resizeEvent corrects the
    // columns once the real width is known.
    relayout(columnsForWidth(width(), int(m_items.size())));
    setVisible(!m_items.isEmpty());
}

// Four cards give 4 columns at width 700, 2 at 500 and 1 at 300. A single card stays in one column
// at any width, and no cards give 0, which relayout treats as nothing to place.
int SalesKpiStripWidget::columnsForWidth(int width, int count)
{
    if (count <= 0)
        return 0;
    if (width >= 640 && count >= 2)
        return count;
    if (width >= 420 && count >= 2)
        return 2;
    return 1;
}

void SalesKpiStripWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsForWidth(width(), int(m_items.size()));
    // Resizing within one width band leaves the grid alone.
    if (columns != m_columns)
        relayout(columns);
}

void SalesKpiStripWidget::relayout(int columns)
{
    m_columns = columns;
    for (QWidget *card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    m_grid->removeWidget(m_filler);
    m_filler->hide();
    // Leaving here also keeps the division and remainder below from running with zero columns.
    if (columns == 0)
        return;
    // Cards fill row by row: with 2 columns, index 3 lands in row 1, column 1.
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards.at(i), i / columns, i % columns);
    // An odd last card shares its row with an empty slot of its width.
    if (columns == 2 && m_cards.size() % 2 == 1) {
        m_grid->addWidget(m_filler, int(m_cards.size()) / 2, 1);
        m_filler->show();
    }
    // A grid remembers stretch factors from its earlier layout. After going from 4 columns to 2,
    // columns 2 and 3 are set back to 0 so they claim no width.
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

// A positive current value without a positive previous one has no base for a percentage, so it
// reads "New". A rise or fall that rounds to zero reads "0%" even in the line form; "Flat" is kept
// for the case that is neither up nor down.
QString SalesKpiStripWidget::deltaText(const SalesPeriodDelta &delta, bool line)
{
    QString head;
    if (!(delta.previous > 0) && delta.current > 0)
        head = line ? QStringLiteral("New this period") : QStringLiteral("New");
    else if (delta.isUp() || delta.isDown())
        head = SalesMetricsHelper::formatSignedPercent(delta.changePercent().value_or(0));
    else
        head = line ? QStringLiteral("Flat") : QStringLiteral("0%");
    return head + QStringLiteral(" vs ") + delta.previousLabel;
}

QString SalesKpiStripWidget::deltaColor(const SalesPeriodDelta &delta)
{
    // The first test matches the "New" case of deltaText; the two must change together or text and
    // colour will disagree.
    if ((!(delta.previous > 0) && delta.current > 0) || delta.isUp())
        return QStringLiteral("#3FB950");
    if (delta.isDown())
        return QStringLiteral("#EF4444");
    return QStringLiteral("rgba(213,210,208,0.6)");
}

} // namespace orvane
