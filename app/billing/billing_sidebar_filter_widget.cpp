/*
 * Draws a column of filter buttons and reports clicks without changing its own selection. Each
 * item paints itself from its filter's accent and its selected, hovered and focused states. A
 * click goes through the item's clicked signal to the onSelect callback, and the highlight moves
 * only when the owner calls setSelection with the new state. Items are built once, in the
 * constructor, and live as children of the column.
 */
#include "app/billing/billing_sidebar_filter_widget.h"

#include "app/billing/billing_transaction_helper.h"
#include "app/billing/billing_type_colors.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_values.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kNavItemHeight = 36;
constexpr int kNavTile = 24;

} // namespace

BillingSidebarNavItem::BillingSidebarNavItem(BillingTransactionFilter filter, QWidget *parent)
    : QAbstractButton(parent), m_filter(std::move(filter))
{
    // The filter id is part of the name, so each item can be told apart by object name.
    setObjectName(QStringLiteral("billingSidebarItem_") + m_filter.id);
    setText(m_filter.label);
    setAccessibleName(m_filter.label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// Skips the repaint when nothing changes, which lets setSelection call it on each item freely.
void BillingSidebarNavItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize BillingSidebarNavItem::sizeHint() const { return QSize(180, kNavItemHeight); }

// Return and Enter click the item, so they take the same path as the mouse. Other keys, Space
// among them, keep the base class behaviour.
void BillingSidebarNavItem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void BillingSidebarNavItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BillingSidebarNavItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Paints from back to front: the row's fill and border, the focus ring, the icon tile, then the
// label. Selection wins over hover, so a selected row looks the same under the pointer. The focus
// ring is independent of both and lies over the selected border.
void BillingSidebarNavItem::paintEvent(QPaintEvent *)
{
    const QRgb accent = BillingTypeColors::accentForFilter(m_filter);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the pens, which straddle the path: the 1.5 wide focus ring reaches
    // 0.75 outside it and is not clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    if (m_selected) {
        painter.fillPath(path, withAlphaColor(accent, 0.16));
        painter.setPen(QPen(withAlphaColor(accent, 0.45), 1));
        painter.drawPath(path);
    } else if (m_hovered) {
        painter.fillPath(path, withAlphaColor(accent, 0.07));
    }
    if (hasFocus()) {
        painter.setPen(QPen(withAlphaColor(0xFFFFFFFF, 0.5), 1.5));
        painter.drawPath(path);
    }
    const QRectF tile(box.left() + 6, box.center().y() - kNavTile / 2.0, kNavTile, kNavTile);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 6, 6);
    painter.fillPath(tilePath, withAlphaColor(accent, m_selected ? 0.28 : 0.14));
    OrvaneIcons::paint(painter, tile, BillingTransactionHelper::iconForFilter(m_filter), 14, rgba(accent));
    // Has to come before the elision below, as painter.fontMetrics() measures the font currently
    // set. The heavier font of a selected row may cut the label earlier.
    painter.setFont(orvaneFont(12.5, m_selected ? 600 : 500));
    painter.setPen(m_selected ? rgba(0xFFF2F2F2) : rgba(OrvaneColors::mutedText));
    // At 180 wide the box ends at 179 and the tile at 31, so the text starts at 41 and is 134
    // wide, stopping 4 short of the box.
    const QRectF textBox(tile.right() + 10, box.top(), box.right() - tile.right() - 14, box.height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_filter.label, Qt::ElideRight, int(textBox.width())));
}

BillingSidebarFilterWidget::BillingSidebarFilterWidget(const BillingTransactionFilterSelection &selection,
                                                       std::function<void(const BillingTransactionFilter &)> onSelect,
                                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("billingSidebarFilter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 14, 10, 14);
    column->setSpacing(4);
    auto *section = new QLabel(QStringLiteral("TYPE"), this);
    section->setTextFormat(Qt::PlainText);
    QFont font = orvaneFont(10, 700);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    section->setFont(font);
    QPalette palette = section->palette();
    // A QLabel draws its text with the WindowText role.
    palette.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
    section->setPalette(palette);
    section->setContentsMargins(6, 0, 0, 6);
    column->addWidget(section);
    for (const BillingTransactionFilter &filter : BillingTransactionFilter::sidebarFilters()) {
        auto *item = new BillingSidebarNavItem(filter, this);
        // The callback and the filter are captured by value, since the constructor's parameter and
        // the loop's list are gone by the time of a click. An empty callback is allowed and makes
        // clicks do nothing.
        connect(item, &QAbstractButton::clicked, this, [onSelect, filter] {
            if (onSelect)
                onSelect(filter);
        });
        column->addWidget(item);
        m_items.append(item);
    }
    column->addStretch(1);
    // Comes last because it walks m_items, which must be filled first.
    setSelection(selection);
}

// The "All" item is lit by its own test on the selection instead of being looked up like a single
// type.
void BillingSidebarFilterWidget::setSelection(const BillingTransactionFilterSelection &selection)
{
    for (BillingSidebarNavItem *item : m_items) {
        const BillingTransactionFilter &filter = item->filter();
        item->setSelected(filter.isAll() ? selection.isAllTypesSelected() : selection.isSelected(filter));
    }
}

// Returns null when no item has this id; the match is exact, including case.
BillingSidebarNavItem *BillingSidebarFilterWidget::itemFor(const QString &filterId) const
{
    for (BillingSidebarNavItem *item : m_items) {
        if (item->filter().id == filterId)
            return item;
    }
    return nullptr;
}

} // namespace orvane
