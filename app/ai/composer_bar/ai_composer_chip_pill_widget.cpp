/*
 * Builds and paints a rounded pill with an icon, a label and, where callbacks are given, a tap
 * area and a remove button. The constructor measures the full label once and derives the minimum
 * and preferred widths from it. From then on the label widget holds just a display copy: each of
 * its resizes passes through the event filter, which cuts the text anew from the stored options.
 * Entering and leaving flip one hover flag that the painting reads.
 */
#include "app/ai/composer_bar/ai_composer_chip_pill_widget.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_plain_tooltip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Moves each colour channel the fraction t of the way and keeps the alpha of the first colour. At
// t = 0.08 a red of 44 mixed towards 183 gives 44 + 139 * 0.08, about 55.
QColor pillMix(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t), from.alphaF());
}

} // namespace

AiComposerChipPillWidget::AiComposerChipPillWidget(AiComposerChipPillOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setAttribute(Qt::WA_Hover);
    setMaximumWidth(maxPillWidth);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setOrvanePlainToolTip(this, m_options.tooltip);
    const QColor foreground = QColor::fromRgba(m_options.colors.foreground);

    auto *row = new QHBoxLayout(this);
    // The right margin shrinks from 8 to 4 when a remove button sits there.
    row->setContentsMargins(8, 4, m_options.onRemove ? 4 : 8, 4);
    row->setSpacing(4);
    auto *icon = new QLabel(this);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(OrvaneIcons::pixmap(m_options.icon, 13, foreground, devicePixelRatioF()));
    row->addWidget(icon);

    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    // Rounded to whole pixels and never below 9: 10.6 gives 11, while 7.4 gives 9.
    font.setPixelSize(std::max(9, int(std::lround(CustomTextSize::size11(parent)))));
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(foreground.name(QColor::HexArgb)));
    // Ignored keeps the label's current text from steering the layout. Otherwise a shortened text
    // would ask for less room and the label could not grow back.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Room for the first three characters and an ellipsis, so a squeezed pill still shows how its
    // label begins.
    m_label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(m_options.label.left(3) + QChar(0x2026)));
    if (m_options.onTap) {
        m_tap = new OrvaneInkWell(m_label, this);
        m_tap->setBorderRadius(6);
        connect(m_tap, &OrvaneInkWell::tapped, this, [this] { m_options.onTap(); });
        row->addWidget(m_tap, 1);
    } else {
        row->addWidget(m_label, 1);
    }
    if (m_options.onRemove) {
        auto *close = new QLabel(this);
        close->setTextFormat(Qt::PlainText);
        close->setPixmap(OrvaneIcons::pixmap(QStringLiteral("close"), 12,
                                             withAlphaColor(m_options.colors.foreground, 0.75), devicePixelRatioF()));
        m_remove = new OrvaneInkWell(close, this);
        m_remove->setCircle(true);
        m_remove->setObjectName(QStringLiteral("AiComposerChipPillRemove"));
        connect(m_remove, &OrvaneInkWell::tapped, this, [this] { m_options.onRemove(); });
        row->addWidget(m_remove);
    }
    // The pill is as wide as its whole label allows, up to the maximum.
    const int natural = QFontMetrics(font).horizontalAdvance(m_options.label) + 2;
    const QMargins margins = row->contentsMargins();
    // Everything but the label, so it needs the remove button to exist already. Without one and
    // with an icon 13 wide, it is 8 + 8 + 13 + 4 = 33. A label measuring 100 then gives 33 + 102 =
    // 135, and one of 300 is held at 220 and gets cut.
    const int extras = margins.left() + margins.right() + icon->sizeHint().width() + row->spacing() +
                       (m_remove ? m_remove->sizeHint().width() + row->spacing() : 0);
    setMinimumWidth(std::min(maxPillWidth, extras + m_label->minimumWidth()));
    m_naturalWidth = std::min(maxPillWidth, extras + natural);
    m_label->setText(m_options.label);
    // Installed after the full text is set; the first cut comes with the label's next resize.
    m_label->installEventFilter(this);
}

QString AiComposerChipPillWidget::shownLabel() const { return m_label->text(); }

QSize AiComposerChipPillWidget::sizeHint() const
{
    // The width was fixed at construction, so the hint does not shrink when the shown text is cut.
    return QSize(m_naturalWidth, QWidget::sizeHint().height());
}

void AiComposerChipPillWidget::elideLabel()
{
    // Cuts from the full label, not from the shown text, so a pill that widens gets its characters
    // back.
    m_label->setText(QFontMetrics(m_label->font()).elidedText(m_options.label, Qt::ElideRight, m_label->width()));
}

bool AiComposerChipPillWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        elideLabel();
    // The resize is only observed; it goes on to the label as usual.
    return QWidget::eventFilter(watched, event);
}

void AiComposerChipPillWidget::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void AiComposerChipPillWidget::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void AiComposerChipPillWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor background = QColor::fromRgba(m_options.colors.background);
    const QColor foreground = QColor::fromRgba(m_options.colors.foreground);
    p.setBrush(m_hovered ? pillMix(background, foreground, 0.08) : background);
    p.setPen(QPen(withAlphaColor(m_options.colors.foreground, m_hovered ? 0.35 : 0.18), 1.0));
    // The inset of half a pixel puts the 1 pixel outline on whole pixels inside the widget. In a
    // pill 100 wide its centre line runs from 0.5 to 99.5; without the inset, the outer half would
    // be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace orvane
