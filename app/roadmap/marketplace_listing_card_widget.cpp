/*
 * Paints one listing as a fixed-height card that behaves as a button. Mouse and keyboard both end
 * in the clicked signal, which runs the action given at construction. Hover is kept in a flag that
 * the enter and leave handlers set before asking for a repaint, while focus is read from the
 * widget during painting. The static helpers need no card, so the page and the detail dialog use
 * them too.
 */
#include "app/roadmap/marketplace_listing_card_widget.h"

#include "app/roadmap/marketplace_category.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace orvane {

MarketplaceListingCardWidget::MarketplaceListingCardWidget(MarketplaceListingModel listing,
                                                           std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_listing(std::move(listing))
{
    setObjectName(QStringLiteral("MarketplaceListingCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_listing.title);
    setFixedHeight(kHeight);
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The action is moved into the connection and lives as long as the card; with an empty
    // function a tap does nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

int MarketplaceListingCardWidget::columnsForWidth(int width)
{
    // n cards and n - 1 gaps fit when n * max + (n - 1) * gap >= width.
    const int step = kMaxWidth + kSpacing;
    // This is a ceiling division by one card plus one gap, 336. A width of 992 gives 1343 / 336 =
    // 3, which is three cards of exactly 320 and two gaps; 993 gives 4, because three columns
    // would pass the maximum. Negative widths count as 0 and the result is at least 1, so callers
    // may divide by it.
    return std::max(1, (std::max(width, 0) + kSpacing + step - 1) / step);
}

QString MarketplaceListingCardWidget::categoryLabel(const QString &categoryId)
{
    for (const MarketplaceCategory &category : MarketplaceCategoryCatalogData::all()) {
        if (category.id == categoryId)
            return category.label;
    }
    return categoryId;
}

QString MarketplaceListingCardWidget::licenceLabel(const MarketplaceListingModel &listing)
{
    return listing.isExclusive ? QStringLiteral("Exclusive") : QStringLiteral("Multi-license");
}

void MarketplaceListingCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts a one-pixel pen on pixel centres, which keeps the outline sharp
    // and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(hasFocus() ? rgba(OrvaneColors::accent) : rgba(OrvaneColors::hairline), hasFocus() ? 2 : 1));
    painter.setBrush(rgba(m_hovered ? OrvaneColors::hoverSurface : OrvaneColors::raisedSurface));
    painter.drawRoundedRect(frame, 12, 12);

    const QRectF inner = QRectF(rect()).adjusted(16, 16, -16, -16);
    painter.setPen(rgba(OrvaneColors::text));
    painter.setFont(orvaneFont(15, 600));
    const QRectF titleBox(inner.left(), inner.top(), inner.width(), 44);
    // Eliding measures text as a single line, so twice the inner width stands for two wrapped
    // lines; the keys below get three in the same way.
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     painter.fontMetrics().elidedText(m_listing.title, Qt::ElideRight, int(inner.width()) * 2));
    painter.setPen(rgba(OrvaneColors::mutedText));
    painter.setFont(orvaneFont(12, 400));
    const QString category = categoryLabel(m_listing.categoryId);
    painter.drawText(QRectF(inner.left(), inner.top() + 52, inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(category, Qt::ElideRight, int(inner.width())));
    painter.setPen(rgba(OrvaneColors::faintText));
    const QString keys = m_listing.searchKeys.join(QStringLiteral(", "));
    painter.drawText(QRectF(inner.left(), inner.top() + 76, inner.width(), 54), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     painter.fontMetrics().elidedText(keys, Qt::ElideRight, int(inner.width()) * 3));
    painter.setPen(rgba(OrvaneColors::accent));
    painter.setFont(orvaneFont(11, 700));
    painter.drawText(QRectF(inner.left(), inner.bottom() - 18, inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                     licenceLabel(m_listing).toUpper());
}

void MarketplaceListingCardWidget::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void MarketplaceListingCardWidget::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void MarketplaceListingCardWidget::keyPressEvent(QKeyEvent *event)
{
    // The base class clicks on Space but not on Enter, so both Enter keys are handled here.
    // Returning early leaves the event accepted, and it does not travel on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace orvane
