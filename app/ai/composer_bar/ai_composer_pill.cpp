/*
 * Paints a rounded, bordered toolbar pill and runs one stored handler on a click or a key press.
 * setContent() takes the text, tooltip, enabled state and handler, then asks for a new layout and
 * a repaint. The width the layout grants decides at paint time which parts appear, so resizing
 * needs no further call from the owner. Size hint and painting take their font from the same
 * helper, so the measured text matches the drawn one.
 */
#include "app/ai/composer_bar/ai_composer_pill.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_plain_tooltip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace orvane {
namespace {

constexpr double kComposerPillArrowSize = 14;
constexpr double kComposerPillGap = 4;

// The size is held at 1 or more because QFont does not accept a pixel size of zero or less.
QFont composerPillFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPixelSize(std::max(1, int(std::lround(CustomTextSize::size12(widget)))));
    return font;
}

} // namespace

AiComposerPill::AiComposerPill(const QString &icon, QWidget *parent) : QWidget(parent), m_icon(icon)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Together with the zero width of minimumSizeHint(), this lets a crowded layout squeeze the
    // pill below its text; painting then drops the parts that no longer fit.
    setMinimumWidth(0);
    setFocusPolicy(Qt::TabFocus);
    OrvaneFocusRing::track();
}

void AiComposerPill::setContent(const QString &text, const QString &toolTip, bool enabled, std::function<void()> onTap)
{
    m_text = text;
    m_toolTip = toolTip;
    m_onTap = std::move(onTap);
    setEnabled(enabled);
    setOrvanePlainToolTip(this, toolTip);
    // Without a handler the pill can still be enabled, so the hand cursor depends on both.
    setCursor(enabled && m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

// Icon and gaps count as content here. A pill 50 wide has 50 - 16 = 34: enough for the text (20),
// not for the arrow (36), which first appears at a width of 52.
double AiComposerPill::contentWidth() const { return std::max(0.0, width() - 2 * horizontalPadding); }

bool AiComposerPill::showsText() const { return contentWidth() >= minTextWidth; }

bool AiComposerPill::showsArrow() const { return isEnabled() && m_onTap && contentWidth() >= minArrowWidth; }

QSize AiComposerPill::sizeHint() const
{
    const QFontMetrics metrics(composerPillFont(this));
    // A text 40 wide gives 14 + 4 + 40 + 4 + 14 = 76, and 92 with the padding. The arrow's room is
    // counted even when there is no handler, so the hint does not change with it.
    const double content = iconSize + kComposerPillGap + metrics.horizontalAdvance(m_text) + kComposerPillGap + kComposerPillArrowSize;
    return QSize(int(std::ceil(content + 2 * horizontalPadding)), std::max(24, metrics.height() + 10));
}

QSize AiComposerPill::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void AiComposerPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlphaColor(OrvaneColors::text, 0.12), 1));
    p.setBrush(Qt::NoBrush);
    // The half pixel inset centres the 1 pixel border on whole pixels and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QColor color = QColor::fromRgba(isEnabled() ? OrvaneColors::text : OrvaneColors::mutedText);
    double x = horizontalPadding;
    const double right = width() - horizontalPadding;
    OrvaneIcons::paint(p, QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize), m_icon, iconSize,
                       QColor::fromRgba(OrvaneColors::mutedText));
    x += iconSize + kComposerPillGap;
    const bool arrow = showsArrow();
    if (showsText()) {
        const double textRight = arrow ? right - kComposerPillArrowSize - kComposerPillGap : right;
        const QFont font = composerPillFont(this);
        p.setFont(font);
        p.setPen(color);
        const QFontMetrics metrics(font);
        // The room can shrink to nothing in a narrow pill, hence the floor of zero here and for
        // the text rectangle.
        const QString shown = metrics.elidedText(m_text, Qt::ElideRight, int(std::max(0.0, textRight - x)));
        p.drawText(QRectF(x, 0, std::max(0.0, textRight - x), height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
    if (arrow)
        OrvaneIcons::paint(p, QRectF(right - kComposerPillArrowSize, (height() - kComposerPillArrowSize) / 2.0, kComposerPillArrowSize, kComposerPillArrowSize),
                           QStringLiteral("keyboard_arrow_down"), kComposerPillArrowSize, QColor::fromRgba(OrvaneColors::mutedText));
    OrvaneFocusRing::paintIfShown(this, p, QRectF(rect()), 8);
}

void AiComposerPill::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled() && m_onTap && rect().contains(event->position().toPoint())) {
        // The handler runs as a copy, since a tap may lead to setContent(), which replaces m_onTap
        // while it is still running.
        const auto tap = m_onTap;
        tap();
    }
}

void AiComposerPill::keyPressEvent(QKeyEvent *event)
{
    // A disabled pill hands over an empty handler. A key that pressOnKey() does not take goes on
    // to QWidget, so the parent can still see it.
    if (!OrvaneFocusRing::pressOnKey(event, isEnabled() ? m_onTap : std::function<void()>()))
        QWidget::keyPressEvent(event);
}

} // namespace orvane
