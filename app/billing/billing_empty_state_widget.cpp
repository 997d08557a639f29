/*
 * Lays out a centred placeholder of icon, title and message once, in the constructor.
 */
#include "app/billing/billing_empty_state_widget.h"

#include "app/billing/billing_icon_tile.h"
#include "app/billing/billing_text_label.h"
#include "app/ui/orvane_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kEmptyStateTile = 52;
constexpr int kEmptyStateIcon = 24;
// Limits the column, not the widget, which can grow wider while the text stays narrow.
constexpr int kEmptyStateMaxWidth = 360;

} // namespace

BillingEmptyStateWidget::BillingEmptyStateWidget(const QString &icon, const QString &title, const QString &message,
                                                 QWidget *parent)
    : QWidget(parent), m_title(title), m_message(message)
{
    setObjectName(QStringLiteral("billingEmptyState"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // This stretch and the one at the end share the spare height equally, which keeps the column
    // in the vertical middle.
    outer->addStretch(1);
    auto *column = new QWidget(this);
    column->setMaximumWidth(kEmptyStateMaxWidth);
    auto *inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    // Spacing is 0 because the gaps are added one by one: 14 below the tile and 6 below the title.
    inner->setSpacing(0);
    // The tile's background is white at alpha 15 of 255, about 6 percent, so the colour behind
    // shows through.
    QLabel *tile = billingIconTile(icon, kEmptyStateTile, kEmptyStateIcon, rgba(OrvaneColors::mutedText),
                                   QColor(255, 255, 255, 15), 14, column);
    tile->setObjectName(QStringLiteral("billingEmptyStateIcon"));
    inner->addWidget(tile, 0, Qt::AlignHCenter);
    inner->addSpacing(14);
    QLabel *heading = billingTextLabel(title, column, 14, 600, 0xFFF2F2F2);
    heading->setObjectName(QStringLiteral("billingEmptyStateTitle"));
    heading->setAlignment(Qt::AlignHCenter);
    inner->addWidget(heading);
    inner->addSpacing(6);
    QLabel *body = billingTextLabel(message, column, 12, 400, OrvaneColors::mutedText);
    body->setObjectName(QStringLiteral("billingEmptyStateMessage"));
    body->setAlignment(Qt::AlignHCenter);
    inner->addWidget(body);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

} // namespace orvane
