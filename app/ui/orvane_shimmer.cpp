/*
 * Paints a moving highlight over a child widget through a graphics effect. A frame ticker turns
 * elapsed time into m_value and asks the child's effect to repaint; the effect's painter then
 * reads m_value back to place the gradient. The text and busy-mark classes supply a child together
 * with a content key that suits it.
 */
#include "app/ui/orvane_shimmer.h"

#include "app/ui/composite_mask_effect.h"
#include "app/ui/orvane_colors.h"

#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

class BusyBar final : public QWidget {
public:
    BusyBar() { setFixedSize(16, 5); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(0xFF3A3A42));
        // Centred in the 5 px height, the top lies at 0.26; the radius is half of 4.48, which
        // makes the ends half circles.
        const QRectF bar(0, (height() - 4.48) / 2.0, 16, 4.48);
        p.drawRoundedRect(bar, 2.24, 2.24);
    }
};

} // namespace

OrvaneShimmer::OrvaneShimmer(QWidget *child, QWidget *parent) : OrvaneShimmer(child, ContentKey(), parent) {}

OrvaneShimmer::OrvaneShimmer(QWidget *child, ContentKey contentKey, QWidget *parent) : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
        // Source-in: every pixel keeps its coverage and takes the band's colour.
        child->setGraphicsEffect(
            new CompositeMaskEffect(QPainter::CompositionMode_SourceIn, [this](QPainter &p, const QSizeF &size) {
                const auto [x0, x1] = gradientSpan(m_value, size.width());
                QLinearGradient g(QPointF(x0, size.height() / 2), QPointF(x1, size.height() / 2));
                g.setStops(gradientStops());
                g.setSpread(QGradient::PadSpread);
                p.fillRect(QRectF(QPointF(0, 0), size), g);
            },
            std::move(contentKey)));
    }
    m_ticker = std::make_unique<FrameTicker>(this, [this](qint64 us) {
        // The remainder keeps the value below 1 and drops it to 0 at each new cycle: 2000 ms gives
        // 400 / 1600 = 0.25.
        m_value = double((us / 1000) % cycleMs) / double(cycleMs);
        if (m_child && m_child->graphicsEffect())
            m_child->graphicsEffect()->update();
    });
}

// The ticker's callback captures this, so it goes before the rest of the object is torn down.
OrvaneShimmer::~OrvaneShimmer() { m_ticker.reset(); }

std::pair<double, double> OrvaneShimmer::gradientSpan(double t, double width)
{
    const double offset = bandOffset(t);
    // Maps the -1..1 axis to 0..width. For width 100, t = 0 gives -50..30 and t = 1 gives 70..150,
    // so the bright centre starts and ends 10 outside the box.
    auto toX = [width](double axis) { return (axis + 1.0) / 2.0 * width; };
    return {toX(offset - 0.8), toX(offset + 0.8)};
}

QGradientStops OrvaneShimmer::gradientStops()
{
    // Nothing is set before 0.25 or after 0.75: the pad spread carries the faint colour on to both
    // sides of the band.
    return {{0.25, rgba(OrvaneColors::faintText)}, {0.5, rgba(OrvaneColors::text)}, {0.75, rgba(OrvaneColors::faintText)}};
}

// The band moves only while it can be seen: a shimmer kept in a hidden page
// or a row laid aside would otherwise wake the program on every frame.
void OrvaneShimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_ticker->start();
}

void OrvaneShimmer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticker->stop();
}

OrvaneShimmerText::OrvaneShimmerText(const QString &text, QWidget *parent) : OrvaneShimmerText(new QLabel(text), parent)
{
}

OrvaneShimmerText::OrvaneShimmerText(QLabel *label, QWidget *parent)
    : OrvaneShimmer(label, [label] { return std::optional<size_t>(labelContentKey(*label)); }, parent)
{
    label->setTextFormat(Qt::PlainText);
}

size_t OrvaneShimmerText::labelContentKey(const QLabel &label)
{
    // A property that alters the drawn label has to enter this key, or the kept picture would go
    // on showing the old look.
    return qHashMulti(0, label.text(), label.font().key(), label.palette().cacheKey(), label.isEnabled(),
                      int(label.alignment()), label.wordWrap());
}

OrvaneBusyMark::OrvaneBusyMark(double size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(int(size), int(size));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The bar always looks the same.
    m_shimmer = new OrvaneShimmer(new BusyBar, [] { return std::optional<size_t>(0); });
    layout->addWidget(m_shimmer, 0, Qt::AlignCenter);
}

} // namespace orvane
