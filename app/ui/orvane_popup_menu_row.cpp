/*
 * Draws a menu row in two layers: the outer row fills the background for its current state, and a
 * content widget inside an ink well paints the icon, texts and check mark over it. The content
 * keeps no copy of the data but reads options, sizes and colours from the row whenever it measures
 * or paints. Presses reach the row through the well's signals, while hover comes from the row's
 * own enter and leave events. The action variant strips its options before the content is built,
 * so both layers see the reduced set.
 */
#include "app/ui/orvane_popup_menu_row.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/theme_values.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvane {
namespace {

// Icon and gaps are counted in sizeHint and again in paintEvent: 16 + 10 before the label, 8 + 16
// after it for the check mark.
constexpr double kMenuRowIconSize = 16.0;
constexpr double kMenuRowIconGap = 10.0;
constexpr double kMenuRowCheckGap = 8.0;
constexpr double kMenuRowRadius = 6.0;

} // namespace

// Icon, label column and check mark of a row, painted so the texts end in an
// ellipsis on one line.
class OrvanePopupMenuRowContent : public QWidget {
public:
    explicit OrvanePopupMenuRowContent(OrvanePopupMenuRow *row) : m_row(row)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Space around the contents, used for measuring and painting alike. With a subtitle the row
    // gives up 1 px above and 1 px below.
    QMarginsF padding() const
    {
        if (m_row->m_actionRow)
            return QMarginsF(8, 7, 8, 7);
        const double v = m_row->m_options.subtitle ? 6.0 : 7.0;
        return QMarginsF(8, v, 8, v);
    }
    // As drawn: sizes and weights of their own, the rest (the program's letter
    // spacing) from the row's font; measured without it, the end is cut.
    QFont labelFont() const { return orvaneFont(m_row->labelSize(), m_row->labelWeight()).resolve(font()); }
    QFont subtitleFont() const { return orvaneFont(CustomTextSize::size10(m_row->sizingContext())).resolve(font()); }
    // Line boxes are a multiple of the font size, not the font's own metrics. sizeHint and
    // paintEvent both take them from here, so the measured height fits what is drawn.
    double labelLineHeight() const { return m_row->labelSize() * (m_row->m_actionRow ? 1.1 : 1.15); }
    double subtitleLineHeight() const { return CustomTextSize::size10(m_row->sizingContext()) * 1.1; }

    // The taller of icon and text sets the height: a single 12 px label needs 12 × 1.15 = 13.8, so
    // the 16 px icon wins and the hint is 7 + 16 + 7 = 30.
    QSize sizeHint() const override
    {
        const QMarginsF pad = padding();
        double textH = labelLineHeight();
        if (m_row->m_options.subtitle)
            textH += subtitleLineHeight();
        const double h = pad.top() + std::max(kMenuRowIconSize, textH) + pad.bottom();
        double labelW = QFontMetricsF(labelFont()).horizontalAdvance(m_row->m_options.label);
        // The subtitle asks for its width too, so a menu can size to it.
        if (m_row->m_options.subtitle)
            labelW = std::max(labelW, QFontMetricsF(subtitleFont()).horizontalAdvance(*m_row->m_options.subtitle));
        double w = pad.left() + iconSlotWidth() + labelW + pad.right();
        if (m_row->showsCheckMark())
            w += kMenuRowCheckGap + kMenuRowIconSize;
        // Rounded up, because a width cut by a fraction of a pixel would already make paintEvent
        // elide the longest text.
        return QSize(int(std::ceil(w)), int(std::ceil(h)));
    }
    // No minimum width: a narrow menu may squeeze the row, and the texts are elided instead. The
    // height is never given up.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
    // A row without a glyph gives its label the glyph's place.
    double iconSlotWidth() const
    {
        return m_row->m_options.icon.isEmpty() ? 0.0 : kMenuRowIconSize + kMenuRowIconGap;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvanePopupMenuRow::Options &o = m_row->m_options;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF content = QRectF(rect()).marginsRemoved(padding());
        if (!o.icon.isEmpty())
            OrvaneIcons::paint(p, QRectF(content.left(), content.center().y() - kMenuRowIconSize / 2,
                                         kMenuRowIconSize, kMenuRowIconSize),
                               o.icon, kMenuRowIconSize, m_row->iconColor());
        // The right edge of the text moves left when a check mark is drawn. In a 200 px wide row
        // with icon and check mark, the content runs from 8 to 192, the edge drops to 168, the
        // text starts at 34 and gets 134 px.
        double right = content.right();
        if (m_row->showsCheckMark()) {
            OrvaneIcons::paint(p, QRectF(right - kMenuRowIconSize, content.center().y() - kMenuRowIconSize / 2,
                                         kMenuRowIconSize, kMenuRowIconSize),
                               QStringLiteral("check"), kMenuRowIconSize, rgba(OrvaneColors::accent));
            right -= kMenuRowIconSize + kMenuRowCheckGap;
        }
        const double x = content.left() + iconSlotWidth();
        // Stays at zero when the row is narrower than its icon and check mark together.
        const double width = std::max(0.0, right - x);
        double textH = labelLineHeight() + (o.subtitle ? subtitleLineHeight() : 0.0);
        // Label and subtitle are centred as one block, so a lone label sits level with the icon.
        double y = content.center().y() - textH / 2;
        const QFont label = labelFont();
        p.setFont(label);
        p.setPen(m_row->labelColor());
        p.drawText(QRectF(x, y, width, labelLineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(label).elidedText(o.label, Qt::ElideRight, width));
        if (o.subtitle) {
            y += labelLineHeight();
            const QFont sub = subtitleFont();
            p.setFont(sub);
            p.setPen(rgba(OrvaneColors::faintText));
            p.drawText(QRectF(x, y, width, subtitleLineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(sub).elidedText(*o.subtitle, Qt::ElideRight, width));
        }
    }

private:
    OrvanePopupMenuRow *m_row;
};

OrvanePopupMenuRow::OrvanePopupMenuRow(const Options &options, std::function<void()> onTap, QWidget *parent)
    : OrvanePopupMenuRow(options, std::move(onTap), false, parent)
{
}

// The members are filled from the options first and then trimmed for an action row. This must
// happen before the layout below looks at the trailing widget.
OrvanePopupMenuRow::OrvanePopupMenuRow(const Options &options, std::function<void()> onTap, bool actionRow,
                                       QWidget *parent)
    : QWidget(parent), m_options(options), m_actionRow(actionRow), m_onTap(std::move(onTap)),
      m_sizingContext(options.sizingContext)
{
    if (actionRow) {
        m_options.subtitle.reset();
        m_options.selected = false;
        m_options.emphasized = false;
        m_options.trailing = nullptr;
    }
    m_content = new OrvanePopupMenuRowContent(this);
    m_well = new OrvaneInkWell(m_content);
    // The well shows none of its own colours, since the row paints every state itself and a second
    // tint would add to it. The well still supplies taps, focus and the press highlight.
    m_well->setHoverColor(QColor(Qt::transparent))
        .setFocusColor(QColor(Qt::transparent))
        .setHighlightColor(QColor(Qt::transparent))
        .setSplashColor(QColor(Qt::transparent))
        .setBorderRadius(kMenuRowRadius)
        .setCanRequestFocus(true)
        .setMouseCursor(Qt::PointingHandCursor);
    connect(m_well, &OrvaneInkWell::tapped, this, [this] {
        // The callback is copied to the stack before the call: a tap may close the menu and delete
        // this row, which would destroy the stored function while it is still running.
        const auto onTap = m_onTap;
        if (onTap)
            onTap();
    });
    connect(m_well, &OrvaneInkWell::highlightChanged, this, [this](bool pressed) {
        if (pressed == m_pressed)
            return;
        m_pressed = pressed;
        update();
    });

    auto *row = new QHBoxLayout(this);
    // Inset within the menu.
    row->setContentsMargins(6, 1, 6, 1);
    row->setSpacing(0);
    row->addWidget(m_well, 1);
    // Trailing controls sit beside the well, not inside it, yet within the area that the row's
    // background covers.
    if (m_options.trailing) {
        row->addWidget(m_options.trailing, 0, Qt::AlignVCenter);
        row->addSpacing(4);
    }
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The guarded pointer turns null when the owner's widget is destroyed, and the row then measures
// by itself. Use this rather than the raw pointer kept in the options, which is not cleared.
const QWidget *OrvanePopupMenuRow::sizingContext() const
{
    return m_sizingContext ? m_sizingContext.data() : this;
}

double OrvanePopupMenuRow::labelSize() const { return CustomTextSize::size12(sizingContext()); }

int OrvanePopupMenuRow::labelWeight() const
{
    return (m_options.selected || m_options.emphasized) ? 600 : 500;
}

QColor OrvanePopupMenuRow::labelColor() const
{
    return m_options.labelColor.value_or(rgba(OrvaneColors::text));
}

QColor OrvanePopupMenuRow::iconColor() const
{
    return (m_options.selected || m_options.emphasized) ? rgba(OrvaneColors::accent) : rgba(OrvaneColors::faintText);
}

// The first match wins, so a selected row keeps its accent tint under the pointer, and an
// emphasized one swaps its fill for the hover tint. Pressing overrides them all with white at
// alpha 0x14, 20 of 255.
QColor OrvanePopupMenuRow::backgroundColor() const
{
    if (m_pressed)
        return QColor::fromRgba(0x14FFFFFF);
    if (m_options.selected)
        return withAlphaColor(OrvaneColors::accent, 0.12);
    if (m_hovered)
        return rgba(OrvaneColors::hoverTint);
    if (m_options.emphasized)
        return QColor::fromRgba(0x55242736);
    return rgba(OrvaneColors::transparent);
}

void OrvanePopupMenuRow::paintEvent(QPaintEvent *)
{
    const QColor fill = backgroundColor();
    if (fill.alpha() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // These insets repeat the layout margins set in the constructor; change both together or the
    // fill no longer lines up with the well.
    shape.addRoundedRect(QRectF(contentsRect()).marginsRemoved(QMarginsF(6, 1, 6, 1)), kMenuRowRadius,
                         kMenuRowRadius);
    p.fillPath(shape, fill);
}

void OrvanePopupMenuRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void OrvanePopupMenuRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // Leaving also drops the pressed state, so the tint does not linger when the pointer moves off
    // with the button held. A later release signal from the well then finds nothing to change.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

// The options are filled by position, so the order of the fields in Options matters here. The
// label colour is left unset and falls back to the default.
OrvanePopupMenuActionRow::OrvanePopupMenuActionRow(const QString &icon, const QString &label,
                                                   std::function<void()> onTap, QWidget *sizingContext,
                                                   QWidget *parent)
    : OrvanePopupMenuRow(Options{icon, label, std::nullopt, false, false, nullptr, sizingContext}, std::move(onTap),
                         true, parent)
{
}

} // namespace orvane
