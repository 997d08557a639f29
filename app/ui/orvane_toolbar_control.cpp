/*
 * Wraps a child widget in a tappable rounded frame. The child sits in a box, the box in an ink
 * well that reports taps and hover, and the control paints the frame behind them. Hover passes
 * through a shared hover state whose changes refresh the look, while a tap reaches the stored
 * action through handleTap(). Having an action is what makes the control enabled. syncLook()
 * applies padding, width and size policy, and runs again on showing or when the window-bar
 * placement changes.
 */
#include "app/ui/orvane_toolbar_control.h"

#include "app/platform/orvane_window_bar.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/orvane_toolbar_hover.h"
#include "app/ui/orvane_toolbar_metrics.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {
namespace {
constexpr double kToolbarControlRadius = 8.0;
constexpr double kToolbarControlBorder = 2.0;
} // namespace

OrvaneToolbarControl::OrvaneToolbarControl(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child), m_box(new QWidget), m_hover(new OrvaneToolbarHoverState(this))
{
    m_boxLayout = new QHBoxLayout(m_box);
    m_boxLayout->setSpacing(0);
    if (m_child)
        m_boxLayout->addWidget(m_child, 0, Qt::AlignCenter);
    // Keeps the box see-through so the frame painted by the control shows behind the child.
    m_box->setAttribute(Qt::WA_TranslucentBackground);

    m_well = new OrvaneInkWell(m_box);
    // The well's own effects are made invisible, because the control paints its background itself.
    m_well->setHoverColor(QColor(Qt::transparent))
        .setFocusColor(QColor(Qt::transparent))
        .setHighlightColor(QColor(Qt::transparent))
        .setSplashColor(QColor(Qt::transparent))
        .setBorderRadius(kToolbarControlRadius);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_well);

    // Without an action, hover reports are ignored and a disabled control does not light up.
    connect(m_well, &OrvaneInkWell::hoverChanged, this, [this](bool hovered) {
        if (m_onTap)
            m_hover->setToolbarHovered(hovered);
    });
    connect(m_hover, &OrvaneToolbarHoverState::hoverChanged, this, [this] { lookChanged(); });
    // Needed even without an action, since it also sets the forbidden cursor.
    refreshWiring();
    syncLook();
}

OrvaneToolbarControl::~OrvaneToolbarControl() = default;

bool OrvaneToolbarControl::isToolbarHovered() const { return m_hover->isHovered(); }

void OrvaneToolbarControl::setTooltipText(const QString &text)
{
    m_tooltip = text;
    setOrvanePlainToolTip(this, text);
}

void OrvaneToolbarControl::setInsets(const QMarginsF &insets)
{
    m_insets = insets;
    syncLook();
}

QMarginsF OrvaneToolbarControl::effectivePadding() const
{
    return OrvaneToolbarMetrics::windowBarPadding(this, m_insets);
}

void OrvaneToolbarControl::setTapAction(std::function<void()> onTap)
{
    const bool wasEnabled = bool(m_onTap);
    m_onTap = std::move(onTap);
    // Swapping one action for another needs no rewiring, as handleTap() reads m_onTap at the time
    // of the tap. Only gaining or losing the action changes the connection, cursor and look.
    if (wasEnabled != bool(m_onTap)) {
        // Once the action is gone the hover handler ignores the pointer leaving, so the hover must
        // be cleared here.
        if (!m_onTap)
            m_hover->clearToolbarHover();
        refreshWiring();
        lookChanged();
    }
}

void OrvaneToolbarControl::refreshWiring()
{
    // The stored connection prevents a second connect, which would run the action twice per tap.
    // Disconnecting also empties it, so a later action can connect again.
    if (m_onTap && !m_tapConnection)
        m_tapConnection = connect(m_well, &OrvaneInkWell::tapped, this, &OrvaneToolbarControl::handleTap);
    else if (!m_onTap && m_tapConnection)
        disconnect(std::exchange(m_tapConnection, {}));
    m_well->setMouseCursor(m_onTap ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
}

void OrvaneToolbarControl::handleTap()
{
    // Done before the action runs, while the control is certain to exist.
    m_hover->clearToolbarHover();
    // The callback may close the screen that holds the control.
    const auto onTap = m_onTap;
    // Runs the local copy, and nothing after it touches a member, so the control may be deleted
    // during the call.
    if (onTap)
        onTap();
}

void OrvaneToolbarControl::setFixedControlWidth(std::optional<double> width)
{
    // An empty value gives the width back to the layout.
    m_width = width;
    syncLook();
}

void OrvaneToolbarControl::syncLook()
{
    m_inWindowBar = OrvaneWindowBarStyle::isActive(this);
    const QMarginsF padding = effectivePadding();
    // Border and padding are added before rounding: a padding of 5.5 with the 2 px border gives a
    // margin of 8.
    const double border = borderColor() ? kToolbarControlBorder : 0.0;
    m_boxLayout->setContentsMargins(int(std::lround(padding.left() + border)), int(std::lround(padding.top() + border)),
                                    int(std::lround(padding.right() + border)),
                                    int(std::lround(padding.bottom() + border)));
    if (m_width)
        setFixedWidth(int(std::lround(*m_width)));
    else {
        // Undoes an earlier setFixedWidth(), which would otherwise keep both limits in force.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Inside the bar the control keeps its natural height and sits centred
    // in the band; elsewhere a cluster may stretch it across its frame.
    setSizePolicy(QSizePolicy::Preferred, m_inWindowBar ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    m_hover->syncToolbarHoverWithRoute();
    updateGeometry();
    update();
}

QSize OrvaneToolbarControl::sizeHint() const
{
    QSize hint = m_well->sizeHint();
    if (m_width)
        hint.setWidth(int(std::lround(*m_width)));
    // Outside the bar the shared control height replaces the content's own, so controls with
    // different children line up.
    if (!OrvaneWindowBarStyle::isActive(this))
        hint.setHeight(int(std::lround(OrvaneToolbarMetrics::controlHeightOf(this))));
    return hint;
}

QSize OrvaneToolbarControl::minimumSizeHint() const
{
    // The height stays the content's own here; the shared control height is a preference, not a
    // minimum.
    QSize hint = m_well->minimumSizeHint();
    if (m_width)
        hint.setWidth(int(std::lround(*m_width)));
    return hint;
}

bool OrvaneToolbarControl::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        // Showing always syncs, so metrics are read afresh; a new parent counts only if the
        // placement changed.
        if (OrvaneWindowBarStyle::isActive(this) != m_inWindowBar || event->type() == QEvent::Show)
            syncLook();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void OrvaneToolbarControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // With no border colour the width passed is 0, matching the margins set in syncLook().
    const std::optional<QColor> border = borderColor();
    paintOrvaneRoundedBox(p, QRectF(rect()), kToolbarControlRadius, paintedBackground(),
                          border.value_or(QColor(Qt::transparent)), border ? kToolbarControlBorder : 0.0);
}

} // namespace orvane
