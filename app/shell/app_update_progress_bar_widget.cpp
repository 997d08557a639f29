/*
 * Shows update progress as painted caption text over a child widget that draws the bar. setState
 * is the single entry: it stores progress and phase, hands the derived value and label to the
 * track, and asks for a new layout when the widget appears or collapses. The track fills to a
 * known value, or runs a ticker that moves a segment while the value is missing. An accessibility
 * factory exposes the track as a progress bar whose value is the percentage label.
 */
#include "app/shell/app_update_progress_bar_widget.h"

#include "app/ui/frame_ticker.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane {

// The bar itself, a child of its own so that screen readers find it as a
// progress bar with a name and a value.
class AppUpdateProgressTrack : public QWidget {
public:
    static constexpr qint64 sweepPeriodUs = 1500000;

    explicit AppUpdateProgressTrack(QWidget *parent)
        : QWidget(parent), m_ticker(this, [this](qint64 elapsedUs) {
              // The remainder keeps the position in the range from 0 up to but not including 1:
              // 1875000 elapsed microseconds leave 375000, which is 0.25 of a sweep.
              m_sweep = double(elapsedUs % sweepPeriodUs) / double(sweepPeriodUs);
              update();
          })
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setValue(std::optional<double> value, std::optional<QString> valueText)
    {
        m_value = value;
        m_valueText = std::move(valueText);
        setAccessibleName(m_valueText ? QStringLiteral("Downloading update ") + *m_valueText
                                      : QStringLiteral("Downloading update"));
        // Must follow the assignment of m_value, which decides whether the ticker runs.
        syncTicker();
        update();
    }

    const std::optional<double> &value() const { return m_value; }
    QString valueText() const { return m_valueText.value_or(QString()); }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        syncTicker();
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        syncTicker();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(0, 0, width(), height());
        const double radius = track.height() / 2.0;
        QPainterPath clip;
        clip.addRoundedRect(track, radius, radius);
        // The clip rounds the plain background rectangle and also cuts whatever is drawn later, so
        // a very short fill or a segment partly outside stays within the rounded ends.
        p.setClipPath(clip);
        p.setBrush(rgba(OrvaneColors::hoverSurface));
        p.drawRect(track);
        p.setBrush(rgba(OrvaneColors::accent));
        if (m_value) {
            QRectF fill = track;
            // The value lies between 0 and 1 because setState passes it through
            // appUpdateProgressIndicatorValue. At 0.25 a track 320 wide is filled for 80.
            fill.setWidth(track.width() * *m_value);
            p.drawRoundedRect(fill, radius, radius);
            return;
        }
        // A segment a third as wide as the track sweeps across it.
        const double segment = track.width() / 3.0;
        // Both ends of the sweep lie outside the track, so the jump back to the start is not seen.
        // With a width of 300 the segment is 100 wide and its left edge runs from -100 through 100
        // at half time towards 300.
        const double left = -segment + (track.width() + segment) * m_sweep;
        p.drawRoundedRect(QRectF(left, 0, segment, track.height()), radius, radius);
    }

private:
    void syncTicker()
    {
        // Called on each new value and on show and hide, so that no frames are requested for a
        // known value or a hidden bar.
        if (!m_value && isVisible())
            m_ticker.start();
        else
            m_ticker.stop();
    }

    std::optional<double> m_value;
    std::optional<QString> m_valueText;
    double m_sweep = 0;
    // Declared last, so it is destroyed first and its callback cannot reach members that are
    // already gone.
    FrameTicker m_ticker;
};

namespace {

class AppUpdateProgressTrackAccessible final : public QAccessibleWidget {
public:
    explicit AppUpdateProgressTrackAccessible(AppUpdateProgressTrack *track)
        : QAccessibleWidget(track, QAccessible::ProgressBar)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // The value is the percentage label, such as "42%", and is empty while the bar is
        // indeterminate. Other kinds of text come from the base class, including the accessible
        // name set by setValue.
        if (t == QAccessible::Value)
            return static_cast<AppUpdateProgressTrack *>(widget())->valueText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *updateProgressTrackAccessibleFactory(const QString &, QObject *object)
{
    // The track has no Q_OBJECT, so the class name passed in is that of QWidget and cannot
    // identify it; the cast does. Returning null leaves other objects to the remaining factories.
    if (auto *track = dynamic_cast<AppUpdateProgressTrack *>(object))
        return new AppUpdateProgressTrackAccessible(track);
    return nullptr;
}

void installUpdateProgressAccessibility()
{
    // The static initializer runs once per process, so creating several progress widgets registers
    // the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(&updateProgressTrackAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Draws `text` right-aligned at `right` with every digit in a cell of the
// widest digit's width, so that a changing percentage does not jitter.
void drawTabularFigures(QPainter &p, const QFontMetricsF &metrics, const QString &text, double right, double baseline)
{
    // The first pass over the text finds its left edge, the second centres each glyph in its cell.
    // With digits up to 8 wide, a "%" of 11 and a right edge of 200, "7%" starts at 181; a "7"
    // that is 5 wide is drawn at 182.5.
    double digitWidth = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        digitWidth = std::max(digitWidth, metrics.horizontalAdvance(QLatin1Char(digit)));
    auto cellWidth = [&](QChar c) { return c.isDigit() ? digitWidth : metrics.horizontalAdvance(c); };
    double x = right;
    for (const QChar c : text)
        x -= cellWidth(c);
    for (const QChar c : text) {
        const double cell = cellWidth(c);
        const double glyph = metrics.horizontalAdvance(c);
        p.drawText(QPointF(x + (cell - glyph) / 2.0, baseline), QString(c));
        x += cell;
    }
}

} // namespace

AppUpdateProgressBarWidget::AppUpdateProgressBarWidget(QWidget *parent)
    : QWidget(parent), m_bar(new AppUpdateProgressTrack(this))
{
    installUpdateProgressAccessibility();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Brings the bar into the hidden idle state; a child widget would otherwise appear together
    // with its parent.
    setState(0, AppUpdatePhase::idle);
}

AppUpdateProgressBarWidget::~AppUpdateProgressBarWidget() = default;

void AppUpdateProgressBarWidget::setState(double progress, AppUpdatePhase phase)
{
    // Read before m_phase changes. The size hints switch between nothing and full height only when
    // this answer changes, so plain progress steps cause no new layout of the parent.
    const bool wasShowing = showsProgress();
    m_progress = progress;
    m_phase = phase;
    m_bar->setValue(appUpdateProgressIndicatorValue(progress), appUpdatePercentLabel(phase, progress));
    m_bar->setVisible(showsProgress());
    if (wasShowing != showsProgress())
        updateGeometry();
    layoutBar();
    update();
}

bool AppUpdateProgressBarWidget::showsProgress() const
{
    return m_phase != AppUpdatePhase::idle && m_phase != AppUpdatePhase::failed;
}

QString AppUpdateProgressBarWidget::captionText() const
{
    if (!showsProgress())
        return QString();
    // The phases after the download are tested before the progress value, so they keep their own
    // captions whatever the progress is.
    if (m_phase == AppUpdatePhase::installing)
        return QStringLiteral("Installing…");
    if (m_phase == AppUpdatePhase::relaunching)
        return QStringLiteral("Restarting…");
    if (!appUpdateProgressIndicatorValue(m_progress))
        return QStringLiteral("Connecting…");
    return QStringLiteral("Download progress");
}

std::optional<QString> AppUpdateProgressBarWidget::percentText() const
{
    return appUpdatePercentLabel(m_phase, m_progress);
}

bool AppUpdateProgressBarWidget::isIndeterminate() const
{
    return showsProgress() && !appUpdateProgressIndicatorValue(m_progress);
}

QWidget *AppUpdateProgressBarWidget::bar() const { return m_bar; }

QString AppUpdateProgressBarWidget::barAccessibleName() const { return m_bar->accessibleName(); }

QFont AppUpdateProgressBarWidget::captionFont() const { return orvaneFont(12, 500); }

int AppUpdateProgressBarWidget::captionHeight() const
{
    // Rounded up, so that a fractional font height does not let the bar overlap the caption.
    return int(std::ceil(QFontMetricsF(captionFont()).height()));
}

QSize AppUpdateProgressBarWidget::sizeHint() const
{
    // A zero size lets the surrounding layout close the gap while there is nothing to show.
    if (!showsProgress())
        return QSize(0, 0);
    return QSize(320, captionHeight() + captionGap + barHeight);
}

QSize AppUpdateProgressBarWidget::minimumSizeHint() const
{
    if (!showsProgress())
        return QSize(0, 0);
    return QSize(0, captionHeight() + captionGap + barHeight);
}

void AppUpdateProgressBarWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBar();
}

void AppUpdateProgressBarWidget::layoutBar()
{
    m_bar->setGeometry(0, captionHeight() + captionGap, width(), barHeight);
}

void AppUpdateProgressBarWidget::paintEvent(QPaintEvent *)
{
    if (!showsProgress())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = captionFont();
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(rgba(OrvaneColors::mutedText));
    const double baseline = metrics.ascent();
    const QString percent = percentText().value_or(QString());
    // Keeps 12 units free between caption and percentage. With a percentage 30 wide in a widget of
    // 320 the caption gets 278 before it is elided; the lower bound of 0 covers a widget narrower
    // than the percentage.
    const double percentWidth = percent.isEmpty() ? 0 : metrics.horizontalAdvance(percent) + 12;
    const QString caption = metrics.elidedText(captionText(), Qt::ElideRight, std::max(0.0, width() - percentWidth));
    p.drawText(QPointF(0, baseline), caption);
    if (!percent.isEmpty())
        drawTabularFigures(p, metrics, percent, width(), baseline);
}

} // namespace orvane
