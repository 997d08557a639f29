#include "app/ui/orvane_shimmer.h"

#include "app/ui/orvane_colors.h"

#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

class ShimmerEffect final : public QGraphicsEffect {
public:
    explicit ShimmerEffect(OrvaneShimmer *owner) : m_owner(owner) {}

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatioF();
        const auto [x0, x1] = OrvaneShimmer::gradientSpan(m_owner->value(), size.width());
        {
            QPainter p(&pixmap);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QLinearGradient g(QPointF(x0, size.height() / 2), QPointF(x1, size.height() / 2));
            g.setStops(OrvaneShimmer::gradientStops());
            g.setSpread(QGradient::PadSpread);
            p.fillRect(QRectF(QPointF(0, 0), size), g);
        }
        painter->drawPixmap(offset, pixmap);
    }

private:
    OrvaneShimmer *m_owner;
};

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
        const QRectF bar(0, (height() - 4.48) / 2.0, 16, 4.48);
        p.drawRoundedRect(bar, 2.24, 2.24);
    }
};

} // namespace

OrvaneShimmer::OrvaneShimmer(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
        child->setGraphicsEffect(new ShimmerEffect(this));
    }
    m_ticker = std::make_unique<FrameTicker>(this, [this](qint64 us) {
        m_value = double((us / 1000) % cycleMs) / double(cycleMs);
        if (m_child && m_child->graphicsEffect())
            m_child->graphicsEffect()->update();
    });
    m_ticker->start();
}

OrvaneShimmer::~OrvaneShimmer() { m_ticker.reset(); }

std::pair<double, double> OrvaneShimmer::gradientSpan(double t, double width)
{
    const double offset = bandOffset(t);
    auto toX = [width](double axis) { return (axis + 1.0) / 2.0 * width; };
    return {toX(offset - 0.8), toX(offset + 0.8)};
}

QGradientStops OrvaneShimmer::gradientStops()
{
    return {{0.25, rgba(OrvaneColors::faintText)}, {0.5, rgba(OrvaneColors::text)}, {0.75, rgba(OrvaneColors::faintText)}};
}

void OrvaneShimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_ticker->start();
}

OrvaneShimmerText::OrvaneShimmerText(const QString &text, QWidget *parent) : OrvaneShimmer(new QLabel(text), parent)
{
    label()->setTextFormat(Qt::PlainText);
}

OrvaneBusyMark::OrvaneBusyMark(double size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(int(size), int(size));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_shimmer = new OrvaneShimmer(new BusyBar);
    layout->addWidget(m_shimmer, 0, Qt::AlignCenter);
}

} // namespace orvane
