/*
 * Draws the toolbar bar of a panel and the small square buttons that go with it, on a shared
 * rounded surface. The button wraps its icon or replacement child in an ink well, whose tap runs
 * the press action. Whether an action was given at construction decides both the tap connection
 * and the fading of the icon.
 */
#include "app/ui/ide_panel_header.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kPanelHeaderHeight = 36;
constexpr int kPanelHeaderPadding = 8;
constexpr double kPanelHeaderRadius = 8.0;
constexpr int kHeaderButtonBox = 28;
constexpr double kHeaderIconSize = 16.0;

// Both widgets paint through here, so they share radius, fill and border colour and differ in
// border width alone.
void paintPanelSurface(QWidget *widget, double borderWidth)
{
    QPainter p(widget);
    paintOrvaneRoundedBox(p, QRectF(widget->rect()), kPanelHeaderRadius, rgba(OrvaneColors::raisedSurface),
                          rgba(OrvaneColors::softLine), borderWidth);
}

// The header button's glyph: the icon scaled about its centre.
class HeaderIconGlyph : public QWidget {
public:
    // Keeps no copy of icon, scale or colour; it asks the button for them at each paint.
    explicit HeaderIconGlyph(IdePanelHeaderIconButton *button) : m_button(button)
    {
        setFixedSize(int(kHeaderIconSize), int(kHeaderIconSize));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const double size = kHeaderIconSize * m_button->options().iconScale;
        // The offset turns negative for scales above 1: at 1.25 the icon is 20 px in a 16 px
        // widget and starts at -2. It stays centred, and what lies outside the widget is cut off.
        const QRectF box(QPointF((width() - size) / 2.0, (height() - size) / 2.0), QSizeF(size, size));
        OrvaneIcons::paint(p, box, m_button->options().icon, size, m_button->iconColor());
    }

private:
    IdePanelHeaderIconButton *m_button;
};

} // namespace

IdePanelHeaderBar::IdePanelHeaderBar(QWidget *child, Qt::Alignment alignment, bool expand, QWidget *parent)
    : QWidget(parent), m_child(child), m_expand(expand)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPanelHeaderPadding, 0, kPanelHeaderPadding, 0);
    row->setSpacing(0);
    // A null child is allowed and leaves an empty bar. With expand the child's cell takes the full
    // width and the alignment places the child inside it.
    if (child)
        row->addWidget(child, expand ? 1 : 0, alignment);
    setFixedHeight(kPanelHeaderHeight);
    // Fixed holds the bar to the width from sizeHint(), so that sum must match the margins set
    // above.
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize IdePanelHeaderBar::sizeHint() const
{
    // A child 100 px wide gives 116; no child gives 16.
    const int content = m_child ? m_child->sizeHint().width() : 0;
    return QSize(content + 2 * kPanelHeaderPadding, kPanelHeaderHeight);
}

void IdePanelHeaderBar::paintEvent(QPaintEvent *) { paintPanelSurface(this, 1.0); }

IdePanelHeaderIconButton::IdePanelHeaderIconButton(const Options &options, std::function<void()> onPressed,
                                                   QWidget *parent)
    : QWidget(parent), m_options(options), m_onPressed(std::move(onPressed))
{
    // The replacement child is reparented through the box layout, so it must not be shared with
    // another button.
    QWidget *content = options.child ? options.child : new HeaderIconGlyph(this);
    auto *box = new QWidget;
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(content, 0, Qt::AlignCenter);
    m_well = new OrvaneInkWell(box);
    m_well->setBorderRadius(8.0);
    if (m_onPressed) {
        connect(m_well, &OrvaneInkWell::tapped, this, [this] {
            // The action runs from a local copy, which stays alive even if the action deletes this
            // button and its member with it.
            const auto onPressed = m_onPressed;
            if (onPressed)
                onPressed();
        });
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_well);
    setFixedSize(kHeaderButtonBox, kHeaderButtonBox);
    setOrvanePlainToolTip(this, options.tooltip);
}

QColor IdePanelHeaderIconButton::iconColor() const
{
    const QColor color = m_options.color.value_or(rgba(OrvaneColors::mutedText));
    if (m_onPressed)
        return color;
    QColor faded = color;
    // Scales the alpha the colour already has: the default's 0.8 becomes about 0.3.
    faded.setAlphaF(color.alphaF() * 0.38);
    return faded;
}

void IdePanelHeaderIconButton::paintEvent(QPaintEvent *)
{
    // The width comes from the theme, where the bar has a fixed 1 px.
    paintPanelSurface(this, ThemeHelper::orvaneControlBorderSide(rgba(OrvaneColors::softLine)).width);
}

} // namespace orvane
