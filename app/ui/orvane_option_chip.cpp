/*
 * Builds selectable chips and lines them up in rows, optionally inside a bordered tray. A chip
 * paints its own box, an inner widget paints icon and label, and an ink well wrapped around that
 * widget reports taps to the callback. A tap only runs the callback; the selection changes when
 * setSelected is called, which goes through applyState to refresh tap handling, cursor, geometry
 * and painting. Label metrics depend on the window, so a chip watches its top-level window and
 * asks for a new layout when the text size changes.
 */
#include "app/ui/orvane_option_chip.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/theme_helper.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace orvane {
namespace {

constexpr double kChipRadius = 8.0;
// Added to the insets on each side wherever padding is computed, so the border has room of its
// own: insets of 8 give margins of 10.
constexpr double kChipBorder = 2.0;
constexpr double kChipIconGap = 6.0;

void paintChipBox(QWidget *widget, const QColor &fill, const QColor &border)
{
    QPainter p(widget);
    paintOrvaneRoundedBox(p, QRectF(widget->rect()), kChipRadius, fill, border, kChipBorder);
}

// Icon and label of a chip, centred; the label ends in an ellipsis.
class OptionChipContent : public QWidget {
public:
    explicit OptionChipContent(OrvaneOptionChip *chip) : m_chip(chip) {}

    // What the painter draws: the label's size and weight, the rest (the
    // application's letter spacing, say) from the widget's own font. Measured
    // without it, a label drawn with wider spacing than measured is cut.
    QFont labelFont() const { return orvaneFont(m_chip->labelSize(), m_chip->labelWeight()).resolve(font()); }
    // Unrounded, so that the chip can add its padding first and round up once. An icon of 14
    // beside a label 30 wide and 15 high gives 14 + 6 + 30 = 50 by 15; the gap counts only when
    // both are present.
    QSizeF naturalSize() const
    {
        const auto &o = m_chip->options();
        const bool hasIcon = !o.icon.isEmpty();
        double w = hasIcon ? o.iconSize : 0.0;
        double h = hasIcon ? o.iconSize : 0.0;
        if (!o.label.isEmpty()) {
            const QFontMetricsF fm(labelFont());
            w += (hasIcon ? kChipIconGap : 0.0) + fm.horizontalAdvance(o.label);
            h = std::max(h, fm.height());
        }
        return QSizeF(w, h);
    }
    // Rounded up: a label a fraction of a pixel wider than its room is cut.
    QSize sizeHint() const override
    {
        const QSizeF natural = naturalSize();
        return QSize(int(std::ceil(natural.width())), int(std::ceil(natural.height())));
    }
    // The label may shrink to nothing, since painting elides it, but the icon keeps its full width
    // and the height stays that of the whole content.
    QSize minimumSizeHint() const override
    {
        const auto &o = m_chip->options();
        return QSize(o.icon.isEmpty() ? 0 : int(o.iconSize), sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &o = m_chip->options();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_chip->contentColor();
        const QRectF box = QRectF(rect());
        const bool hasIcon = !o.icon.isEmpty();
        // Without a label the icon gets the whole box, and no text has to be measured.
        if (o.label.isEmpty()) {
            if (hasIcon)
                OrvaneIcons::paint(p, box, o.icon, o.iconSize, color);
            return;
        }
        const QFont font = labelFont();
        const QFontMetricsF fm(font);
        const double iconPart = hasIcon ? o.iconSize + kChipIconGap : 0.0;
        // Clamped because a box narrower than the icon and gap would otherwise give the elision a
        // negative width.
        const double textRoom = std::max(0.0, box.width() - iconPart);
        const QString shown = fm.elidedText(o.label, Qt::ElideRight, textRoom);
        const double total = iconPart + fm.horizontalAdvance(shown);
        // Icon and label are centred as one group. In a box 60 wide with a 14 px icon, a label 30
        // wide makes a total of 50, so the icon starts at 5 and the text at 25. The clamp keeps an
        // overfull group at the left edge.
        double x = box.left() + std::max(0.0, (box.width() - total) / 2.0);
        if (hasIcon) {
            OrvaneIcons::paint(p, QRectF(x, box.center().y() - o.iconSize / 2, o.iconSize, o.iconSize), o.icon,
                               o.iconSize, color);
            x += iconPart;
        }
        p.setFont(font);
        p.setPen(color);
        // Not clipped: drawn glyphs can end a pixel or two past the measured
        // advance, which the chip's padding has room for.
        p.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                   shown);
    }

private:
    // Not owned. Its options are read afresh on each measure and paint, so a changed selection
    // needs no copying here, only an update.
    OrvaneOptionChip *m_chip;
};

} // namespace

// Nests the content in a padded widget, that widget in the ink well and the well in the chip.
// Everything applyState touches must exist before the call at the end.
OrvaneOptionChip::OrvaneOptionChip(const Options &options, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_options(options), m_onTap(std::move(onTap))
{
    m_content = new OptionChipContent(this);
    auto *inner = new QWidget;
    auto *innerLayout = new QHBoxLayout(inner);
    const QMarginsF pad = options.insets + QMarginsF(kChipBorder, kChipBorder, kChipBorder, kChipBorder);
    innerLayout->setContentsMargins(int(std::lround(pad.left())), int(std::lround(pad.top())),
                                    int(std::lround(pad.right())), int(std::lround(pad.bottom())));
    innerLayout->addWidget(m_content);
    m_well = new OrvaneInkWell(inner);
    m_well->setHoverColor(QColor(Qt::transparent)).setBorderRadius(kChipRadius).setCanRequestFocus(true);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_well);
    setAttribute(Qt::WA_Hover);
    // An icon-only chip has a fixed side: insets of 8 give (8 + 14 + 8) x 1.3 = 39. The padding is
    // already part of that figure, so the margins are dropped and the icon is centred in the full
    // square.
    if (isIconOnly()) {
        const int side = int(std::lround(squareDimension()));
        setFixedSize(side, side);
        innerLayout->setContentsMargins(0, 0, 0, 0);
    }
    // A tooltip that only repeats the visible label is left out.
    if (m_options.tooltip && *m_options.tooltip != m_options.label)
        setOrvanePlainToolTip(this, *m_options.tooltip);
    applyState();
}

double OrvaneOptionChip::squareDimension() const
{
    return (m_options.insets.top() + 14.0 + m_options.insets.bottom()) * 1.3;
}

double OrvaneOptionChip::labelSize() const { return CustomTextSize::size11(this); }

// Hover changes only an enabled, unselected chip; the selected and disabled fills are decided
// without looking at the flag.
QColor OrvaneOptionChip::surfaceColor() const
{
    using namespace OrvaneColors;
    if (m_options.enabled) {
        if (m_options.selected)
            return withAlphaColor(accent, 0.28);
        return QColor::fromRgba(m_hovered ? 0xFF323848 : 0xFF2A2D37);
    }
    return m_options.selected ? withAlphaColor(accent, 0.16) : QColor::fromRgba(0xFF232630);
}

QColor OrvaneOptionChip::contentColor() const
{
    using namespace OrvaneColors;
    if (m_options.enabled)
        return m_options.selected ? rgba(accent) : rgba(text);
    return m_options.selected ? withAlphaColor(accent, 0.72) : rgba(faintText);
}

// An unselected chip gets a transparent border rather than none, and the padding counts the border
// either way, so selecting a chip does not shift its content.
QColor OrvaneOptionChip::borderColor() const
{
    using namespace OrvaneColors;
    if (!m_options.selected)
        return rgba(transparent);
    return withAlphaColor(accent, m_options.enabled ? 0.55 : 0.4);
}

void OrvaneOptionChip::setSelected(bool selected)
{
    m_options.selected = selected;
    applyState();
}

void OrvaneOptionChip::setChipEnabled(bool enabled)
{
    m_options.enabled = enabled;
    applyState();
}

// Brings the tap connection, cursor, layout and painting in line with the options. It can be
// called repeatedly with the same state.
void OrvaneOptionChip::applyState()
{
    // The stored connection shows whether taps are already wired, so enabling twice does not make
    // one tap run the callback twice.
    if (m_options.enabled && !m_tapConnection) {
        m_tapConnection = connect(m_well, &OrvaneInkWell::tapped, this, [this] {
            // The callback runs from a local copy, so it stays alive even if it deletes the chip
            // and m_onTap with it.
            const auto onTap = m_onTap;
            if (onTap)
                onTap();
        });
    } else if (!m_options.enabled && m_tapConnection) {
        // The handle is emptied along with the disconnect; otherwise the next enabling would take
        // the taps as still wired.
        disconnect(std::exchange(m_tapConnection, {}));
    }
    m_well->setMouseCursor(m_options.enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    // Selection changes the label weight between 600 and 700, and with it the width the chip asks
    // for.
    updateGeometry();
    update();
    // The content is a widget of its own, with its own colour and weight to redraw.
    m_content->update();
}

void OrvaneOptionChip::setHovered(bool hovered)
{
    // Only an enabled chip tracks hover; a chip disabled while hovered keeps
    // the stored flag, which its colours ignore.
    if (!m_options.enabled || hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

void OrvaneOptionChip::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void OrvaneOptionChip::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

// Padding plus natural content, rounded up once: content of 50 by 15 with margins of 10 asks for
// 70 by 35.
QSize OrvaneOptionChip::sizeHint() const
{
    if (isIconOnly()) {
        const int side = int(std::lround(squareDimension()));
        return QSize(side, side);
    }
    const QMarginsF pad = m_options.insets + QMarginsF(kChipBorder, kChipBorder, kChipBorder, kChipBorder);
    // The cast holds because the constructor puts nothing but an OptionChipContent into m_content.
    const QSizeF content = static_cast<const OptionChipContent *>(m_content)->naturalSize();
    return QSize(int(std::ceil(pad.left() + content.width() + pad.right())),
                 int(std::ceil(pad.top() + content.height() + pad.bottom())));
}

// Lets a layout squeeze the label away but not the padding or icon: with margins of 10, 34 wide
// with a 14 px icon and 20 without. An icon-only chip does not shrink.
QSize OrvaneOptionChip::minimumSizeHint() const
{
    if (isIconOnly())
        return sizeHint();
    const QMarginsF pad = m_options.insets + QMarginsF(kChipBorder, kChipBorder, kChipBorder, kChipBorder);
    return QSize(int(std::ceil(pad.left() + pad.right())) + m_content->minimumSizeHint().width(),
                 sizeHint().height());
}

void OrvaneOptionChip::paintEvent(QPaintEvent *) { paintChipBox(this, surfaceColor(), borderColor()); }

// A chip laid out before it joined its window, or before that window took its
// height, asked for the room of another text size; a resize of the window
// changes the size too. The layout keeps the old answer unless told.
bool OrvaneOptionChip::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        watchWindow();
    return QWidget::event(event);
}

bool OrvaneOptionChip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        followTextSize();
    return QWidget::eventFilter(watched, event);
}

// Moves the event filter to the current top-level window, taking it off the previous one so that a
// reparented chip stops reacting to its old window. The pointer is guarded, so a window destroyed
// in the meantime is skipped.
void OrvaneOptionChip::watchWindow()
{
    QWidget *top = window();
    if (top != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = top;
        // A chip without a parent is its own window and needs no filter on itself.
        if (top != this)
            top->installEventFilter(this);
    }
    // Runs even when the window is the same, since its height may have changed before this chip
    // was shown.
    followTextSize();
}

void OrvaneOptionChip::followTextSize()
{
    const double size = labelSize();
    // Most resizes can leave the text size alone, and stopping here spares the layouts a pass for
    // each one. The stored size starts at 0, so the first real size gets through.
    if (size == m_measuredLabelSize)
        return;
    m_measuredLabelSize = size;
    // Both levels must be told: the content for the layout inside the well, the chip for the
    // layout that holds it.
    m_content->updateGeometry();
    updateGeometry();
    update();
}

OrvaneChipTray::OrvaneChipTray(QWidget *child, const QMarginsF &insets, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    const QMarginsF pad = insets + QMarginsF(kChipBorder, kChipBorder, kChipBorder, kChipBorder);
    layout->setContentsMargins(int(std::lround(pad.left())), int(std::lround(pad.top())),
                               int(std::lround(pad.right())), int(std::lround(pad.bottom())));
    // A null child gives an empty tray that still has its padding and border.
    if (child)
        layout->addWidget(child);
}

void OrvaneChipTray::paintEvent(QPaintEvent *)
{
    paintChipBox(this, rgba(OrvaneColors::baseSurface),
                 ThemeHelper::orvaneControlBorderSide(rgba(OrvaneColors::line)).color);
}

// Null children are skipped. The row goes into a plain box first, so the tray can wrap it as a
// single child.
OrvaneOptionChipRow::OrvaneOptionChipRow(const QList<QWidget *> &children, double spacing, bool inTray, bool expand,
                                         QWidget *parent)
    : QWidget(parent)
{
    auto *rowBox = new QWidget;
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(std::lround(spacing)));
    for (QWidget *child : children) {
        if (!child)
            continue;
        if (expand) {
            QSizePolicy policy = child->sizePolicy();
            // Ignored takes the children's own width hints out of the sharing, so equal stretch
            // gives equal widths: two chips in 310 px with a spacing of 10 get 150 each. Otherwise
            // a longer label would claim more.
            policy.setHorizontalPolicy(QSizePolicy::Ignored);
            child->setSizePolicy(policy);
        }
        row->addWidget(child, expand ? 1 : 0);
    }
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inTray ? new OrvaneChipTray(rowBox) : rowBox);
    // Without expand the row does not grow beyond its hint, so spare width stays outside it.
    if (!expand)
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

// Creates both chips before the base class needs them as its children, and passes them as a pair
// so the private constructor can also keep them. Exactly one starts selected. A tap reports a
// value but does not move the selection.
OrvaneBooleanChipRow::OrvaneBooleanChipRow(bool value, std::function<void(bool)> onChanged, bool enabled,
                                           const QString &offLabel, const QString &onLabel, bool inTray,
                                           QWidget *parent)
    : OrvaneBooleanChipRow(
          {new OrvaneOptionChip({!value, offLabel, QString(), std::nullopt, enabled, QMarginsF(8, 8, 8, 8), 14.0},
                                [onChanged] {
                                    if (onChanged)
                                        onChanged(false);
                                }),
           new OrvaneOptionChip({value, onLabel, QString(), std::nullopt, enabled, QMarginsF(8, 8, 8, 8), 14.0},
                                [onChanged] {
                                    if (onChanged)
                                        onChanged(true);
                                })},
          inTray, parent)
{
}

// Spaces the chips by 10 and expands them, so both have the same width whatever their labels.
OrvaneBooleanChipRow::OrvaneBooleanChipRow(std::pair<OrvaneOptionChip *, OrvaneOptionChip *> chips, bool inTray,
                                           QWidget *parent)
    : OrvaneOptionChipRow({chips.first, chips.second}, 10.0, inTray, true, parent), m_off(chips.first),
      m_on(chips.second)
{
}

} // namespace orvane
