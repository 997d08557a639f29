/*
 * Shows the token balance and the buy button in a rounded box, side by side or stacked by the
 * available width. placeFor makes that choice at construction and on each resize, turning the one
 * layout round so that both children stay. The balance is kept only as the label's text:
 * setTokenBalance formats it in and balanceText reads it back.
 */
#include "app/billing/billing_wallet_banner_widget.h"

#include "app/ai/markup/conversation_context_helper.h"
#include "app/billing/billing_icon_tile.h"
#include "app/billing/billing_text_label.h"
#include "app/billing/payg_buy_tokens_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_rounded_box_painter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace orvane {

namespace {

constexpr QRgb kWalletTokensColor = 0xFFFBB03A;
constexpr QRgb kWalletValueColor = 0xFFF2F2F2;

// One metric of the banner: a tinted icon tile, then caption, value and note
// under one another.
QWidget *walletMetric(const QString &icon, QRgb color, const QString &caption, const QString &value,
                      const QString &note, QLabel **valueLabel)
{
    // Has no parent until the constructor sets one. The amount label goes back through valueLabel
    // for later updates, but stays owned by this widget.
    auto *metric = new QWidget;
    metric->setObjectName(QStringLiteral("billingWalletMetric"));
    auto *row = new QHBoxLayout(metric);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    QLabel *tile = billingIconTile(icon, 36, 18, rgba(color), withAlphaColor(color, 0.14), 10, metric);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(billingTextLabel(caption, metric, 11, 500, OrvaneColors::mutedText));
    QLabel *amount = billingTextLabel(value, metric, 24, 700, kWalletValueColor);
    amount->setObjectName(QStringLiteral("billingWalletBalance"));
    // Keeps the number on one line, also when the banner is narrow.
    amount->setWordWrap(false);
    texts->addWidget(amount);
    QLabel *noteLabel = billingTextLabel(note, metric, 11, 400, OrvaneColors::mutedText);
    // At most two lines.
    noteLabel->setMaximumHeight(noteLabel->fontMetrics().lineSpacing() * 2);
    texts->addWidget(noteLabel);
    row->addLayout(texts, 1);
    *valueLabel = amount;
    return metric;
}

} // namespace

BillingWalletBannerWidget::BillingWalletBannerWidget(qint64 tokenBalance, std::function<void()> onBuy,
                                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("billingWalletBanner"));
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(20, 18, 20, 18);
    m_row->setSpacing(16);
    m_metric = walletMetric(QStringLiteral("generating_tokens"), kWalletTokensColor, QStringLiteral("Available tokens"),
                            ConversationContextHelper::_formatGroupedNumber(tokenBalance),
                            QStringLiteral("Debited per AI turn"), &m_value);
    m_metric->setParent(this);
    m_buy = new PaygBuyTokensButton(std::move(onBuy), PaygBuyTokensButtonVariant::filled, this);
    m_row->addWidget(m_metric, 1);
    m_row->addWidget(m_buy, 0, Qt::AlignRight | Qt::AlignVCenter);
    // No layout pass has happened yet, so this width is provisional; the first resize event
    // decides again.
    placeFor(width());
}

QString BillingWalletBannerWidget::balanceText() const { return m_value->text(); }

void BillingWalletBannerWidget::setTokenBalance(qint64 tokenBalance)
{
    m_value->setText(ConversationContextHelper::_formatGroupedNumber(tokenBalance));
}

void BillingWalletBannerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFor(event->size().width());
}

void BillingWalletBannerWidget::placeFor(int width)
{
    // A width of exactly sideBySideWidth still counts as side by side.
    const bool stacked = width < sideBySideWidth;
    // Skips only if the flag and the layout's real direction both agree, which spares a new layout
    // pass on each resize that does not cross the limit.
    if (stacked == m_stacked && m_row->direction() == (stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
        return;
    m_stacked = stacked;
    m_row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Stretch acts along the layout's direction: side by side it gives the metric the free width
    // and keeps the button at the right edge, while stacked it would act on the height.
    m_row->setStretchFactor(m_metric, stacked ? 0 : 1);
    // Vertical centring is of use only beside the metric; in the column the button just keeps to
    // the right.
    m_row->setAlignment(m_buy, stacked ? Qt::AlignRight : Qt::AlignRight | Qt::AlignVCenter);
}

void BillingWalletBannerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOrvaneRoundedBox(painter, QRectF(rect()), 14, QColor::fromRgba(0xFF242736), QColor(255, 255, 255, 15), 1);
}

} // namespace orvane
