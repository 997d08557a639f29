/*
 * Draws a device body or a thin border around the preview and keeps the parts in proportion as the
 * widget is resized. The constructor picks one of two structures: without a chrome, layouts do all
 * the placing; with one, place() computes the geometry by hand on each resize. The chrome's
 * measures are in unscaled units, and place() hands the scale to the shell, whose painting
 * multiplies the same measures by it. Painting and placing must therefore use the same formulas,
 * or the web view would slip off the painted screen panel.
 */
#include "app/ide/design/design_canvas_device_frame_widget.h"

#include "app/platform/embedded_web_view_clip_widget.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {

constexpr QRgb kFrameCanvas = 0xFF161A22;
constexpr QRgb kFrameDarkGrey = 0xFF2A2D33;
constexpr QRgb kFrameNearBlack = 0xFF0B0C0F;
constexpr QRgb kFrameGrey = 0xFF5A5E66;

// The simulator body: drawn at the frame's scale around the screen slot.
class DesignClassicSimulatorShell : public QWidget {
public:
    DesignClassicSimulatorShell(const DesignCanvasDeviceChrome &chrome, QWidget *parent)
        : QWidget(parent), m_chrome(chrome)
    {
    }
    // Written by place() on every resize; the painted measures are multiplied by it.
    double s = 1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel border on pixel centres and keeps it inside
        // the widget.
        const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = m_chrome.outerRadius * s;
        // Two soft shadows in the canvas colour, then the body.
        for (const auto &[alpha, dy] : {std::pair{0.54, 12.0}, std::pair{0.45, 1.0}}) {
            QColor shadow = QColor::fromRgba(kFrameCanvas);
            // The listed opacities are weakened further: 0.54 becomes about 0.19 and 0.45 about
            // 0.16.
            shadow.setAlphaF(float(alpha) * 0.35f);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            p.drawRoundedRect(body.translated(0, dy * s * 0.25), radius, radius);
        }
        QLinearGradient gradient(body.topLeft(), body.bottomRight());
        gradient.setColorAt(0, QColor::fromRgba(kFrameDarkGrey));
        gradient.setColorAt(0.28, QColor::fromRgba(kFrameNearBlack));
        gradient.setColorAt(1, QColor::fromRgba(kFrameNearBlack));
        QColor border = QColor::fromRgba(kFrameDarkGrey);
        border.setAlphaF(0.55f);
        p.setPen(QPen(border, 1));
        p.setBrush(gradient);
        p.drawRoundedRect(body, radius, radius);

        // The screen panel.
        const QRectF panel(m_chrome.sideBezel * s, m_chrome.topBar * s, width() - 2 * m_chrome.sideBezel * s,
                           height() - (m_chrome.topBar + m_chrome.bottomBar) * s);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kFrameNearBlack));
        // One unit rounder than the screen itself, because the panel shows as a thin rim around
        // it.
        const double panelRadius = (1 + m_chrome.screenRadius) * s;
        p.drawRoundedRect(panel, panelRadius, panelRadius);

        // Earpiece row: the camera dot, then the speaker slot.
        const double dot = 8 * s;
        // Without a speaker the gap and slot count as zero, so the row is just the dot and the dot
        // sits in the middle.
        const double gap = m_chrome.speakerShown ? 10 * s : 0;
        const double slotWidth = m_chrome.speakerShown ? m_chrome.speakerWidth * s : 0;
        const double rowWidth = dot + gap + slotWidth;
        const double rowY = m_chrome.topBar * s / 2;
        double x = (width() - rowWidth) / 2;
        p.drawEllipse(QRectF(x, rowY - dot / 2, dot, dot));
        if (m_chrome.speakerShown) {
            x += dot + gap;
            const double h = m_chrome.speakerHeight * s;
            QColor slotBorder = QColor::fromRgba(kFrameGrey);
            slotBorder.setAlphaF(0.7f);
            p.setPen(QPen(slotBorder, 0.8));
            // A corner radius of half the height rounds the ends fully into a pill.
            p.drawRoundedRect(QRectF(x, rowY - h / 2, slotWidth, h), h / 2, h / 2);
        }
    }

private:
    DesignCanvasDeviceChrome m_chrome;
};

class DesignHomeButton : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const double r = std::min(width(), height()) / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kFrameNearBlack));
        p.drawEllipse(centre, r, r);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(kFrameGrey), 2));
        // The two-pixel pen reaches one pixel to each side, so a radius of r - 1.2 keeps the ring
        // inside the disc. With r = 20 it covers 17.8 to 19.8, and the inner disc below ends at
        // 15.6.
        p.drawEllipse(centre, r - 1.2, r - 1.2);
        QColor inner = QColor::fromRgba(kFrameDarkGrey);
        inner.setAlphaF(0.22f);
        p.setPen(Qt::NoPen);
        p.setBrush(inner);
        p.drawEllipse(centre, 0.78 * r, 0.78 * r);
    }
};

class DesignDesktopBorder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // White at 30 of 255, about 12% opacity, so the line takes its tone from whatever lies
        // behind it.
        p.setPen(QPen(QColor(255, 255, 255, 30), 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

DesignCanvasDeviceFrameWidget::DesignCanvasDeviceFrameWidget(PreviewTargetPlatform target, QWidget *webView,
                                                             QWidget *parent)
    : QWidget(parent), m_chrome(DesignCanvasDeviceFrameHelper::chromeFor(target)), m_webView(webView)
{
    if (!m_chrome) {
        auto *border = new DesignDesktopBorder(this);
        border->setObjectName(QStringLiteral("device-frame-desktop"));
        auto *layout = new QVBoxLayout(border);
        // Leaves the outermost pixel free; the web view would otherwise cover the painted line.
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(webView);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(border);
        // The body, screen and home button stay null on this path, which is why place() tests the
        // chrome before using them.
        return;
    }
    auto *shell = new DesignClassicSimulatorShell(*m_chrome, this);
    m_body = shell;
    m_body->setObjectName(QLatin1String(m_chrome->key));
    m_body->setAccessibleName(QLatin1String(m_chrome->label));
    m_screen = new EmbeddedWebViewClipWidget(m_chrome->screenRadius, webView, m_body);
    // Created after the screen under the same parent, so it stacks above it where the two overlap.
    m_homeButton = new DesignHomeButton(m_body);
    m_homeButton->setObjectName(QStringLiteral("device-frame-home-button"));
    m_homeButton->setAccessibleName(QStringLiteral("Home button"));
}

void DesignCanvasDeviceFrameWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DesignCanvasDeviceFrameWidget::place()
{
    if (!m_chrome)
        return;
    // Clamped at zero because a widget narrower than both paddings would give a negative size: 300
    // wide leaves 260, 30 wide leaves 0.
    const QSizeF available(std::max(0, width() - 2 * padding), std::max(0, height() - 2 * padding));
    const QSizeF frame = DesignCanvasDeviceFrameHelper::fit(*m_chrome, available);
    const double s = DesignCanvasDeviceFrameHelper::scale(*m_chrome, frame);
    const QRectF box(QPointF((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
    m_body->setGeometry(box.toRect());
    // The cast holds because m_body is only ever set to this shell, and only when there is a
    // chrome.
    static_cast<DesignClassicSimulatorShell *>(m_body)->s = s;
    // The rim follows the scale within limits, so it neither vanishes on a small frame nor grows
    // heavy on a large one: 0.9 at scale 0.5, 1.5 at 1 and 2.1 at 2.
    const double inset = 1.5 * std::clamp(s, 0.6, 1.4);
    // In the body's coordinates, since the screen is its child. This is the panel rectangle from
    // the shell's paintEvent, shrunk by the inset on each side.
    const QRectF screen(m_chrome->sideBezel * s + inset, m_chrome->topBar * s + inset,
                        frame.width() - 2 * (m_chrome->sideBezel * s + inset),
                        frame.height() - (m_chrome->topBar + m_chrome->bottomBar) * s - 2 * inset);
    m_screen->setGeometry(screen.toRect());
    const double home = m_chrome->homeButton * s;
    const double bottomTop = frame.height() - m_chrome->bottomBar * s;
    // Centred in the bottom bar: a bar of 100 and a button of 60 at scale 0.5 give 50 and 30, so
    // the button starts 10 below the bar's top.
    m_homeButton->setGeometry(QRectF((frame.width() - home) / 2, bottomTop + (m_chrome->bottomBar * s - home) / 2, home, home)
                                  .toRect());
    // The scale is a plain field, so changing it doesn't repaint the shell by itself.
    m_body->update();
}

} // namespace orvane
