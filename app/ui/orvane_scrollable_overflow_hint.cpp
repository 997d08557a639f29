/*
 * Puts a child widget in a scroll area with an edge fade and lays a hint bar over the bottom while
 * content remains below. Scrollable, fade and hint share one controller, whose changed and
 * metricsChanged signals run syncHintVisibility. Only when its answer flips does animateTo start
 * the ticker, whose callback moves m_opacity and repaints the bar. Construction and a new content
 * key also schedule a check for after the frame.
 */
#include "app/ui/orvane_scrollable_overflow_hint.h"

#include "app/core/after_frame.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_edge_fade.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_scrollable.h"
#include "app/ui/theme_values.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Paints at the opacity its owner writes into the public field; a write shows only after update()
// is called.
class ScrollMoreHintBar final : public QWidget {
public:
    ScrollMoreHintBar(const QString &text, const QColor &color, QWidget *parent)
        : QWidget(parent), m_text(text), m_color(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    double opacity = 0.0;

    QSize sizeHint() const override
    {
        // 22 and 10 are the insets paintEvent takes off at top and bottom, and 16 is the icon's
        // height. A text size of 11 gives 13.2, so the icon decides and the bar is 48 high; a size
        // of 20 gives 24, hence 56.
        return QSize(200, int(22 + 10 + std::max(16.0, CustomTextSize::size11(this) * 1.2)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (opacity <= 0.0)
            return;
        QPainter p(this);
        p.setOpacity(opacity);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0.0, withAlphaColor(m_color.rgba(), 0.0));
        g.setColorAt(0.42, withAlphaColor(m_color.rgba(), 0.82));
        g.setColorAt(1.0, withAlphaColor(m_color.rgba(), 0.96));
        p.fillRect(rect(), g);
        const QRectF inner = QRectF(rect()).adjusted(12, 22, -12, -10);
        const QFont font = orvaneFont(CustomTextSize::size11(this), 600);
        const double textW = QFontMetricsF(font).horizontalAdvance(m_text);
        // Icon, gap and text are centred as one group: in a bar 300 wide with text 100 wide, total
        // is 120, the icon starts at 90 and the text at 110.
        const double total = 16 + 4 + textW;
        double x = inner.center().x() - total / 2.0;
        OrvaneIcons::paint(p, QRectF(x, inner.center().y() - 8, 16, 16), QStringLiteral("keyboard_arrow_down"), 16,
                           withAlphaColor(0xFFD5D2D0, 0.95));
        x += 20;
        p.setFont(font);
        p.setPen(rgba(OrvaneColors::faintText));
        p.drawText(QRectF(x, inner.top(), textW + 2, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QColor m_color;
};

} // namespace

OrvaneScrollableOverflowHint::OrvaneScrollableOverflowHint(QWidget *child, const QString &hintText,
                                                           const QColor &barColor, const QVariant &contentKey,
                                                           const QMarginsF &padding, QWidget *parent)
    : QWidget(parent), m_contentKey(contentKey)
{
    m_controller = new OrvaneScrollController(0.0, true, QString(), this);
    m_area = new QScrollArea;
    OrvaneFocusRing::leaveOutOfTabOrder(m_area);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar is hidden but still holds the range and value that OrvaneScrollable binds
    // to.
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(padding.toMargins());
    if (child)
        contentLayout->addWidget(child);
    contentLayout->addStretch(1);
    m_area->setWidget(content);
    m_scrollable = new OrvaneScrollable(m_area, m_controller, Qt::Vertical);
    m_fade = new OrvaneScrollEdgeFade(m_area, m_controller, 36.0, Qt::Vertical, contentKey);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fade);
    m_bar = new ScrollMoreHintBar(hintText, barColor, this);
    m_bar->raise();
    m_ticker = std::make_unique<FrameTicker>(this, [this](qint64 us) {
        // At 90 ms progress is 0.5 and OutCubic yields 0.875, so a fade from 0 to 1 already stands
        // at 0.875. The cap at 1.0 makes a late tick end on the target.
        const double progress = std::min(1.0, us / 1000.0 / double(fadeMs));
        const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
        m_opacity = m_opacityFrom + (m_opacityTarget - m_opacityFrom) * eased;
        static_cast<ScrollMoreHintBar *>(m_bar)->opacity = m_opacity;
        m_bar->update();
        if (progress >= 1.0)
            m_ticker->stop();
    });
    connect(m_controller, &OrvaneScrollController::changed, this, &OrvaneScrollableOverflowHint::syncHintVisibility);
    connect(m_controller, &OrvaneScrollController::metricsChanged, this,
            &OrvaneScrollableOverflowHint::syncHintVisibility);
    scheduleHintSync();
}

// The ticker's callback uses m_bar and the opacity members, so the ticker goes first, while they
// still exist.
OrvaneScrollableOverflowHint::~OrvaneScrollableOverflowHint() { m_ticker.reset(); }

void OrvaneScrollableOverflowHint::setContentKey(const QVariant &key)
{
    if (key == m_contentKey)
        return;
    m_contentKey = key;
    m_fade->setContentKey(key);
    scheduleHintSync();
}

void OrvaneScrollableOverflowHint::scheduleHintSync()
{
    QPointer<OrvaneScrollableOverflowHint> self(this);
    afterFrame(this, [self] {
        if (self)
            self->syncHintVisibility();
    });
}

void OrvaneScrollableOverflowHint::syncHintVisibility()
{
    const OrvaneScrollPosition *p = OrvaneScrollControllerX::singlePositionOrNull(m_controller);
    // A position that lacks pixels or extents leaves the hint as it is; a missing position fades
    // it out below.
    if (p && p->minScrollExtent() && p->maxScrollExtent() && p->pixels()) {
        const double max = *p->maxScrollExtent();
        // Half a pixel of slack absorbs rounding: with max at 600 the hint shows at 599 and is
        // gone from 599.5 on.
        const bool show = max > 0.5 && *p->pixels() < max - 0.5;
        if (show != m_showHint) {
            m_showHint = show;
            animateTo(show ? 1.0 : 0.0);
        }
    } else if (!p && m_showHint) {
        m_showHint = false;
        animateTo(0.0);
    }
}

void OrvaneScrollableOverflowHint::animateTo(double target)
{
    // Starting from the current opacity lets a fade reverse midway without a jump.
    m_opacityFrom = m_opacity;
    m_opacityTarget = target;
    m_ticker->stop();
    m_ticker->start();
}

void OrvaneScrollableOverflowHint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar isn't in the layout, so it is pinned to the bottom by hand on each resize.
    const int h = m_bar->sizeHint().height();
    m_bar->setGeometry(0, height() - h, width(), h);
    m_bar->raise();
}

} // namespace orvane
