/*
 * Builds the balance chip once, in the constructor: the flags and text are stored first, then the
 * colour and padding getters read them while the icon, optional label and chip are put together.
 * The class has no setters, so a new balance or state needs a new widget.
 */
#include "app/billing/ide_token_display.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_toolbar_lone_chip.h"
#include "app/ui/orvane_toolbar_metrics.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

namespace {

constexpr int kTokenDisplayIcon = 16;

} // namespace

IdeTokenDisplay::IdeTokenDisplay(QString balanceLabel, bool isEmpty, bool compact, std::function<void()> onTap,
                                 QWidget *parent)
    : QWidget(parent), m_balance(std::move(balanceLabel)), m_empty(isEmpty), m_compact(compact)
{
    setObjectName(QStringLiteral("ideTokenDisplay"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *inner = new QHBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(6);
    auto *icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("ideTokenIcon"));
    // The pixmap is drawn for the device pixel ratio and the colour in force at construction.
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("generating_tokens"), kTokenDisplayIcon, iconColor(),
                                        devicePixelRatioF()));
    inner->addWidget(icon);
    if (!m_compact) {
        auto *label = new QLabel(content);
        label->setObjectName(QStringLiteral("ideTokenBalance"));
        // Plain text stops QLabel from detecting markup in the balance and rendering it as rich
        // text.
        label->setTextFormat(Qt::PlainText);
        label->setFont(orvaneFont(OrvaneToolbarMetrics::labelSizeOf(this), 700));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, labelColor());
        label->setPalette(palette);
        label->setText(m_balance);
        inner->addWidget(label);
    }
    const double padding = horizontalPadding();
    // The balance goes into the tooltip in both forms, and the same text becomes the accessible
    // name, so a compact chip without a label still announces it.
    const QString tooltip = QStringLiteral("Open billings \u00b7 ") + m_balance + QStringLiteral(" tokens");
    m_chip = new OrvaneToolbarLoneChip(content, std::move(onTap), tooltip, QMarginsF(padding, 8, padding, 8),
                                       std::nullopt, borderColor(), this);
    m_chip->setObjectName(QStringLiteral("ideTokenChip"));
    row->addWidget(m_chip);
    setAccessibleName(tooltip);
}

QColor IdeTokenDisplay::iconColor() const
{
    return m_empty ? rgba(emptyColor) : rgba(OrvaneColors::mutedText);
}

QColor IdeTokenDisplay::labelColor() const
{
    return m_empty ? rgba(emptyColor) : rgba(balanceColor);
}

std::optional<QColor> IdeTokenDisplay::borderColor() const
{
    // No value means the wallet is not empty and the chip gets no colour from here; otherwise it
    // is the orange at 0.45 alpha.
    if (!m_empty)
        return std::nullopt;
    return withAlphaColor(emptyColor, 0.45);
}

} // namespace orvane
