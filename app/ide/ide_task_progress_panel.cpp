/*
 * Shows one snapshot of a task as a card. setSnapshot changes the content on each tick, while
 * applyMetrics derives sizes and fonts from the window and runs at construction, on show and when
 * the window is resized. The two meet at the icon: its picture depends on both the snapshot's icon
 * name and the computed size, so either may call renderIcon.
 */
#include "app/ide/ide_task_progress_panel.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/theme_values.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// A widget rather than layout spacing, so that a gap can be hidden together with the label under
// it; its height stays 0 until applyMetrics sets it.
QWidget *taskPanelGap(QWidget *parent)
{
    auto *gap = new QWidget(parent);
    gap->setFixedHeight(0);
    return gap;
}

} // namespace

double IdeTaskProgressPanel::panelWidthFor(double windowWidth)
{
    // A window 1280 wide gives 537.6; 800 would give 336 and is raised to 400; 1600 would give 672
    // and is cut to 640.
    return std::clamp(0.42 * windowWidth, minWidth, maxWidth);
}

IdeTaskProgressPanel::IdeTaskProgressPanel(const IdeTaskProgressSnapshot &snapshot, QWidget *parent)
    : QWidget(parent), m_snapshot(snapshot)
{
    setObjectName(QStringLiteral("ideTaskProgressPanel"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_titleGap = taskPanelGap(this);
    column->addWidget(m_titleGap);
    // Titles follow a tool's output: plain text.
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    QPalette textPalette = m_title->palette();
    textPalette.setColor(QPalette::WindowText, rgba(OrvaneColors::text));
    m_title->setPalette(textPalette);
    column->addWidget(m_title);
    m_detailGap = taskPanelGap(this);
    column->addWidget(m_detailGap);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setAlignment(Qt::AlignCenter);
    QPalette muted = m_detail->palette();
    muted.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
    m_detail->setPalette(muted);
    column->addWidget(m_detail);
    m_barGap = taskPanelGap(this);
    column->addWidget(m_barGap);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    column->addWidget(m_bar);
    m_percentGap = taskPanelGap(this);
    column->addWidget(m_percentGap);
    m_percent = new QLabel(this);
    m_percent->setTextFormat(Qt::PlainText);
    m_percent->setAlignment(Qt::AlignCenter);
    m_percent->setPalette(textPalette);
    column->addWidget(m_percent);
    // The icon equals the stored one here, so setSnapshot does not draw it; applyMetrics does,
    // once the icon size is known.
    setSnapshot(snapshot);
    applyMetrics();
}

QSizeF IdeTaskProgressPanel::windowSize() const
{
    const QWidget *top = window();
    // A window not yet shown may not have its real size, so the screen stands in until showEvent
    // measures again.
    if (top && top != this && top->isVisible() && top->width() > 0)
        return top->size();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableSize();
    return QSizeF(1280, 800);
}

// Called on every tick of the task: sizes follow the window (show and resize
// apply them), so only what the snapshot says is updated here.
void IdeTaskProgressPanel::setSnapshot(const IdeTaskProgressSnapshot &snapshot)
{
    // Compared before m_snapshot is overwritten, so a tick with the same icon does not draw the
    // pixmap again.
    const bool otherIcon = snapshot.icon != m_snapshot.icon;
    m_snapshot = snapshot;
    m_title->setText(snapshot.title);
    m_detail->setText(snapshot.detail);
    const bool hasDetail = !snapshot.detail.isEmpty();
    m_detail->setVisible(hasDetail);
    m_detailGap->setVisible(hasDetail);
    if (snapshot.progress) {
        // A scale of 1000 steps moves the bar in tenths of a percent: 0.426 becomes 426.
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(std::lround(std::clamp(*snapshot.progress, 0.0, 1.0) * 1000)));
    } else {
        // Qt draws a range of 0 to 0 as a busy bar.
        m_bar->setRange(0, 0);
    }
    const QString percent = snapshot.resolvedPercentLabel();
    m_percent->setText(percent);
    m_percent->setVisible(!percent.isEmpty());
    m_percentGap->setVisible(!percent.isEmpty());
    if (otherIcon)
        renderIcon();
}

void IdeTaskProgressPanel::renderIcon()
{
    m_icon->setPixmap(OrvaneIcons::pixmap(m_snapshot.icon, m_iconSize, rgba(OrvaneColors::accent), devicePixelRatioF()));
}

void IdeTaskProgressPanel::applyMetrics()
{
    const QSizeF window = windowSize();
    const double w = window.width();
    const double h = window.height();
    const double panelWidth = panelWidthFor(w);
    setFixedWidth(int(std::lround(panelWidth)));
    m_radius = 0.008 * w;
    // In a window 1280 wide the padding is 38 and the bottom margin 34.
    const int padding = int(std::lround(0.07 * panelWidth));
    layout()->setContentsMargins(padding, padding, padding, int(std::lround(0.9 * padding)));

    m_iconSize = iconSizeFor(h);
    const double circle = m_iconSize * 2;
    m_icon->setFixedSize(int(std::lround(circle)), int(std::lround(circle)));
    renderIcon();
    // Half the label's side as radius makes a disc: at a window height of 800 the side is 38 and
    // the radius 19. The colour is the bar's #F26623 in decimal, made translucent, so change both
    // together.
    m_icon->setStyleSheet(QStringLiteral("background: rgba(242, 102, 35, 36); border-radius: %1px;")
                              .arg(int(std::lround(circle / 2))));
    m_titleGap->setFixedHeight(int(std::lround(0.014 * h)));
    m_detailGap->setFixedHeight(int(std::lround(0.01 * h)));
    m_barGap->setFixedHeight(int(std::lround(0.02 * h)));
    m_percentGap->setFixedHeight(int(std::lround(0.01 * h)));
    // In a window under 84 pixels high the product rounds to 0; the minimum of one pixel keeps the
    // bar visible.
    m_bar->setFixedHeight(std::max(1, int(std::lround(0.006 * h))));
    const int barRadius = int(std::lround(0.66 * m_radius));
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: #14161f; border: none; border-radius: %1px; }"
                                        "QProgressBar::chunk { background: #F26623; border-radius: %1px; }")
                             .arg(barRadius));
    m_title->setFont(orvaneFont(CustomTextSize::size18(this), 700));
    QFont detailFont = orvaneFont(CustomTextSize::size14(this));
    m_detail->setFont(detailFont);
    m_percent->setFont(orvaneFont(CustomTextSize::size14(this), 600));
    // Between window widths of 1600 and 1800 the card stays 640 wide while its radius grows from
    // 12.8 to 14.4, so the repaint has to be requested.
    update();
}

void IdeTaskProgressPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *top = window();
    // A panel that moves to another window takes its filter along, so resizes of the old one no
    // longer reach it.
    if (top != m_watchedWindow && top != this) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    applyMetrics();
}

bool IdeTaskProgressPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        applyMetrics();
    // The event is only observed, not consumed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void IdeTaskProgressPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOrvaneRoundedBox(painter, QRectF(rect()), m_radius, rgba(OrvaneColors::raisedSurface),
                          rgba(OrvaneColors::hairline), 1.0);
}

} // namespace orvane
