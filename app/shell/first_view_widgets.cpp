/*
 * Draws the parts of the start-up screen: the glowing background, the logo with its wordmark, and
 * the progress panel. The widgets make no decisions about start-up; they are given sizes and state
 * through setters, store them and repaint. Text is made of child labels, while background, logo
 * and progress bar are painted by hand, so the bar's position has to be worked out from the label
 * above it. The brand and the panel set their fonts again when they are shown or get a new parent,
 * because text sizes are requested for a particular widget.
 */
#include "app/shell/first_view_widgets.h"

#include "app/platform/brand_logo.h"
#include "app/shell/controller_first_view.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Plain text format turns off Qt's rich text detection, so an error message containing angle
// brackets is shown literally.
QLabel *plainLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Changes only the text colour in a copy of the label's palette and leaves its other colours as
// they were.
void setLabelStyle(QLabel *label, double pixels, int weight, const QColor &color)
{
    label->setFont(orvaneFont(pixels, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// Draws a compass: the stand-in when the logo image is missing.
void paintCompass(QPainter &p, const QRectF &box, const QColor &color)
{
    // All measures derive from half the box width, so the box should be square. With a 100 pixel
    // box the radius is 50, the pen 8 wide and the ring's radius 44; its outer edge ends at 48,
    // inside the box.
    const QPointF c = box.center();
    const double r = box.width() / 2.0;
    QPen pen(color, r * 0.16);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.88, r * 0.88);
    QPainterPath needle;
    // A slim diamond through the centre, pointing to the upper right and lower left. At radius 50
    // the tips lie 19 pixels from the centre on both axes and the waist corners 6.
    needle.moveTo(c.x() + r * 0.38, c.y() - r * 0.38);
    needle.lineTo(c.x() + r * 0.12, c.y() + r * 0.12);
    needle.lineTo(c.x() - r * 0.38, c.y() + r * 0.38);
    needle.lineTo(c.x() - r * 0.12, c.y() - r * 0.12);
    needle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(needle);
}

} // namespace

FirstViewBackgroundWidget::FirstViewBackgroundWidget(QWidget *parent)
    : QWidget(parent),
      m_inner(withAlphaColor(OrvaneColors::accent, 0.20)),
      m_middle(withAlphaColor(OrvaneColors::amber, 0.07))
{
    setAutoFillBackground(false);
}

// The sizes are kept as fractions and turned into pixels at paint time, so a resize needs no new
// call. The middle stop is a gradient position and has to lie between 0 and 1.
void FirstViewBackgroundWidget::setGlow(double brandSizeFraction, double diameterFactor, double topFraction,
                                        QColor inner, QColor middle, double middleStop)
{
    m_brandSizeFraction = brandSizeFraction;
    m_diameterFactor = diameterFactor;
    m_topFraction = topFraction;
    m_inner = inner;
    m_middle = middle;
    m_middleStop = middleStop;
    update();
}

// A subclass that overrides this must call it before painting anything of its own, as it fills the
// whole widget.
void FirstViewBackgroundWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRgb base = ControllerFirstView::kBackground;
    const QRgb end = lerpRgb(base, OrvaneColors::raisedSurface, 0.08);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgba(base));
    // The stop at 0.55 carries a 55 % blend, which lies on the straight line between the two end
    // colours. Changing only one of the two numbers would bend the gradient.
    gradient.setColorAt(0.55, QColor::fromRgba(lerpRgb(base, end, 0.55)));
    gradient.setColorAt(1.0, QColor::fromRgba(end));
    p.fillRect(rect(), gradient);

    // The glow's diameter follows the width, its top the height. With the defaults, a 1000 by 800
    // window gives a brand size of 180 and a diameter of 342, placed at x 329 and y 112.
    const double brandSize = width() * m_brandSizeFraction;
    const double diameter = brandSize * m_diameterFactor;
    const QRectF glow((width() - diameter) / 2.0, height() * m_topFraction, diameter, diameter);
    QRadialGradient radial(glow.center(), diameter / 2.0);
    radial.setColorAt(0.0, m_inner);
    radial.setColorAt(m_middleStop, m_middle);
    // Full transparency at the rim lets the glow fade into the background without a visible circle
    // edge.
    radial.setColorAt(1.0, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(radial);
    p.drawEllipse(glow);
}

BrandLogoWidget::BrandLogoWidget(QWidget *parent) : QWidget(parent)
{
    m_logo = brandLogo();
}

void BrandLogoWidget::setLogoSize(int size)
{
    m_size = size;
    setFixedSize(size, size);
    update();
}

void BrandLogoWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    if (!m_logo.isNull()) {
        // Fits the logo into the box without distorting it: a 400 by 200 image in a 180 pixel box
        // is drawn 180 by 90, with 45 pixels free above and below.
        QSizeF scaled = QSizeF(m_logo.size()).scaled(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), scaled);
        target.moveCenter(box.center());
        p.drawPixmap(target, m_logo, QRectF(m_logo.rect()));
        return;
    }
    // The compass gets 80 % of the box, so 144 of 180 pixels, centred like the logo.
    QRectF icon(0, 0, box.width() * 0.8, box.height() * 0.8);
    icon.moveCenter(box.center());
    paintCompass(p, icon, QColor::fromRgba(OrvaneColors::accent));
}

FirstViewBrandWidget::FirstViewBrandWidget(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_logo = new BrandLogoWidget(this);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_gapLogo = new QWidget(this);
    column->addWidget(m_gapLogo);

    auto *wordmark = new QHBoxLayout();
    wordmark->setSpacing(0);
    // Equal stretches at both ends of the row keep the words and the badge centred as one group.
    wordmark->addStretch(1);
    m_orvane = plainLabel(this, QStringLiteral("Orvane"));
    m_vivodur = plainLabel(this, QStringLiteral("Vivodur"));
    m_beta = plainLabel(this, QStringLiteral("BETA"));
    m_beta->setObjectName(QStringLiteral("BetaBadge"));
    m_beta->setAlignment(Qt::AlignCenter);
    // Set once: setting a sheet re-styles the label even when it is unchanged.
    m_beta->setStyleSheet(QStringLiteral("QLabel#BetaBadge { background: rgba(242,102,35,0.20);"
                                         " border: 1px solid rgba(242,102,35,0.45); border-radius: 999px;"
                                         " padding: 2px 8px; }"));
    wordmark->addWidget(m_orvane);
    wordmark->addSpacing(8);
    wordmark->addWidget(m_vivodur);
    wordmark->addSpacing(10);
    wordmark->addWidget(m_beta, 0, Qt::AlignVCenter);
    wordmark->addStretch(1);
    column->addLayout(wordmark);

    m_gapTagline = new QWidget(this);
    column->addWidget(m_gapTagline);
    m_tagline = plainLabel(this, QStringLiteral("Build complete products with AI"));
    m_tagline->setAlignment(Qt::AlignCenter);
    column->addWidget(m_tagline);
    // Has to come last, since it touches the logo, gaps and labels created above. Until
    // setBrandSize is called it works with the default size of 230.
    relayout();
}

bool FirstViewBrandWidget::event(QEvent *event)
{
    // Text sizes are asked for with this widget as context, so they are fetched again when it is
    // shown or moves to another parent. The event still goes on to QWidget afterwards.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        relayout();
    return QWidget::event(event);
}

void FirstViewBrandWidget::setBrandSize(int size)
{
    // A window with no width yet would give 0; the lower limit keeps the logo at one pixel or
    // more.
    m_brandSize = qMax(1, size);
    relayout();
}

// Applies everything that depends on the brand size or the text sizes, and can be repeated at will
// because it only sets values. Logo and gaps scale with the brand: 180 gives gaps of 22 and 14
// pixels. The fonts come from CustomTextSize and don't follow the brand size.
void FirstViewBrandWidget::relayout()
{
    const int brand = m_brandSize;
    m_logo->setLogoSize(brand);
    m_gapLogo->setFixedHeight(int(std::lround(brand * 0.12)));
    m_gapTagline->setFixedHeight(int(std::lround(brand * 0.08)));
    const double size32 = CustomTextSize::size32(this);
    setLabelStyle(m_orvane, size32, 800, QColor::fromRgba(OrvaneColors::text));
    setLabelStyle(m_vivodur, size32, 300, QColor::fromRgba(OrvaneColors::accent));
    setLabelStyle(m_beta, CustomTextSize::size10(this), 700, QColor::fromRgba(OrvaneColors::accent));
    setLabelStyle(m_tagline, CustomTextSize::size14(this), 400, QColor::fromRgba(OrvaneColors::mutedText));
    // Tells the parent layout that the preferred size may have changed.
    updateGeometry();
}

FirstViewProgressPanelWidget::FirstViewProgressPanelWidget(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout();
    m_label = plainLabel(this, QString());
    m_percent = plainLabel(this, QString());
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    row->addWidget(m_percent, 0);
    column->addLayout(row);
    // Room for the bar, painted below the row.
    column->addSpacing(12 + 5);

    m_error = plainLabel(this, QString());
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    m_retry = new QPushButton(QStringLiteral("Retry"), this);
    m_retry->setFlat(true);
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setStyleSheet(QStringLiteral("QPushButton { color: #F7951F; border: none; padding: 6px 12px; }"
                                          "QPushButton:hover { background: rgba(247,149,31,0.10);"
                                          " border-radius: 6px; }"));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    // Connects signal to signal: the panel only reports the click, and its owner decides what a
    // retry does.
    connect(m_retry, &QPushButton::clicked, this, &FirstViewProgressPanelWidget::retryRequested);
    // The panel starts in progress mode; setState swaps the two groups.
    m_error->hide();
    m_retry->hide();
    applyFonts();
}

bool FirstViewProgressPanelWidget::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        applyFonts();
    return QWidget::event(event);
}

void FirstViewProgressPanelWidget::applyFonts()
{
    // The label turns amber on a slow connection, so m_slow has to be current before this runs.
    setLabelStyle(m_label, CustomTextSize::size13(this), 400,
                  QColor::fromRgba(m_slow ? OrvaneColors::amber : OrvaneColors::mutedText));
    QFont percentFont = orvaneFont(CustomTextSize::size12(this), 400);
    m_percent->setFont(percentFont);
    QPalette pal = m_percent->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
    m_percent->setPalette(pal);
    setLabelStyle(m_error, CustomTextSize::size13(this), 400, QColor::fromRgba(OrvaneColors::amber));
}

// Replaces the whole state at once. Either label and percentage are visible or the error and its
// button, never both, and the error decides. The progress texts are stored even while an error
// hides them.
void FirstViewProgressPanelWidget::setState(double loadingValue, const QColor &barColor, bool isSlowConnection,
                                            const std::optional<QString> &initError, const QString &label,
                                            const QString &percent)
{
    m_value = loadingValue;
    m_barColor = barColor;
    m_slow = isSlowConnection;
    const bool showError = initError.has_value();
    m_label->setVisible(!showError);
    m_percent->setVisible(!showError);
    m_error->setVisible(showError);
    m_retry->setVisible(showError);
    m_error->setText(initError.value_or(QString()));
    m_label->setText(label);
    m_percent->setText(percent);
    // Runs after m_slow is stored, so the label takes the new colour in the same pass.
    applyFonts();
    update();
}

QString FirstViewProgressPanelWidget::labelText() const { return m_label->text(); }
QString FirstViewProgressPanelWidget::percentText() const { return m_percent->text(); }
QString FirstViewProgressPanelWidget::errorText() const { return m_error->text(); }
// Asks isHidden, not isVisible: a child of a window that isn't on screen yet is not visible
// although it was never hidden, and the answer would be wrong until the window appears.
bool FirstViewProgressPanelWidget::isShowingError() const { return !m_error->isHidden(); }

void FirstViewProgressPanelWidget::paintEvent(QPaintEvent *)
{
    // With an error the label is hidden, and the bar placed below it is left out as well.
    if (isShowingError())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // QRect's bottom is the last pixel row inside it, so a label from 0 to 15 puts the bar at 27
    // to 32. That fits the 17 pixels the layout keeps free from row 16 on.
    const double top = m_label->geometry().bottom() + 12;
    const QRectF track(0, top, width(), 5);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlphaColor(OrvaneColors::raisedSurface, 0.20));
    p.drawRoundedRect(track, 2.5, 2.5);
    p.setBrush(m_barColor);
    if (m_value > 0) {
        QRectF fill = track;
        // Clamped because the stored value is taken unchecked: on a 400 pixel track 0.25 fills 100
        // pixels, and 1.2 fills the track without running past it.
        fill.setWidth(track.width() * std::clamp(m_value, 0.0, 1.0));
        p.drawRoundedRect(fill, 2.5, 2.5);
    } else {
        // Indeterminate: a segment a third of the track wide.
        QRectF seg = track;
        // Zero and negative values end up here, matching isIndeterminate(). A 420 pixel track
        // shows a 140 pixel segment at its left end.
        seg.setWidth(track.width() / 3.0);
        p.drawRoundedRect(seg, 2.5, 2.5);
    }
}

} // namespace orvane
