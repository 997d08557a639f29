/*
 * Shows playback state handed in through setState and reports user input through the two
 * callbacks; it plays nothing itself. The child widgets have no Qt layout: _layOut positions them
 * by hand after each state change and each resize, choosing between a full and a compact
 * arrangement by height. The slider works in thousandths of the duration, and a flag separates
 * values set by code from those set by the user.
 */
#include "app/ai/blocks/media_audio_preview_pane.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace orvane {
namespace {

constexpr QRgb kAudioPaneAccent = OrvaneColors::accent;

// The opacity replaces the accent's alpha, it is not multiplied with it.
QColor audioPaneAccent(double opacity)
{
    QColor colour = rgba(kAudioPaneAccent);
    colour.setAlphaF(opacity);
    return colour;
}

// Plain text keeps a file name that contains markup characters from being rendered as rich text.
QLabel *audioPaneLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MediaAudioPreviewPane::MediaAudioPreviewPane(const QColor &background, QWidget *parent)
    : QWidget(parent), m_background(background)
{
    setObjectName(QStringLiteral("mediaAudioPreviewPane"));
    m_icon = audioPaneLabel(QStringLiteral("audioIcon"), this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_name = audioPaneLabel(QStringLiteral("audioFileName"), this);
    m_name->setAlignment(Qt::AlignCenter);
    QFont nameFont = m_name->font();
    nameFont.setWeight(QFont::DemiBold);
    nameFont.setPixelSize(qMax(1, qRound(CustomTextSize::size14(this))));
    m_name->setFont(nameFont);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::WindowText, rgba(OrvaneColors::text));
    m_name->setPalette(namePalette);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    // Walks over the addresses of the two member pointers, so the loop can both assign each label
    // and tell by address which one it is creating.
    for (QLabel **label : {&m_elapsed, &m_total}) {
        *label = audioPaneLabel(label == &m_elapsed ? QStringLiteral("audioElapsed") : QStringLiteral("audioTotal"), this);
        (*label)->setFont(mono);
        QPalette palette = (*label)->palette();
        palette.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
        (*label)->setPalette(palette);
    }
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("audioSeekSlider"));
    // A thousand steps: value 250 stands for the fraction 0.25, both here and in setState.
    m_slider->setRange(0, 1000);
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 3px; background: rgba(255,255,255,40); }"
        "QSlider::sub-page:horizontal { background: #F26623; }"
        "QSlider::handle:horizontal { background: #F26623; width: 12px; margin: -5px 0; border-radius: 6px; }"));
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // valueChanged also fires for setValue calls made by code; the flag lets only the user's
        // changes through. An unset callback is skipped.
        if (!m_settingValue && onSeek)
            onSeek(value / 1000.0);
    });

    m_play = new QToolButton(this);
    m_play->setObjectName(QStringLiteral("audioPlayButton"));
    m_play->setAutoRaise(true);
    // HexArgb keeps the alpha in the colour string; the default form of name() would drop it and
    // make the button ground opaque.
    m_play->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 8px; }")
                              .arg(audioPaneAccent(0.18).name(QColor::HexArgb)));
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (onToggle)
            onToggle();
    });
    // Has to come last, as setState and _layOut use every child created above. The pane starts
    // with "00:00" twice and the play glyph.
    setState(QString(), 0, formatTime(0), formatTime(0), false);
}

void MediaAudioPreviewPane::setState(const QString &fileName, double progress, const QString &elapsed,
                                     const QString &total, bool playing)
{
    // The full name is kept apart from the label, whose text _layOut may replace with a shortened
    // one.
    m_fileName = fileName;
    m_name->setText(fileName);
    m_elapsed->setText(elapsed);
    m_total->setText(total);
    // setValue emits valueChanged before it returns, so the flag must enclose the call. Without
    // it, each progress update would come back through onSeek as a seek.
    m_settingValue = true;
    m_slider->setValue(qRound(std::clamp(progress, 0.0, 1.0) * 1000));
    m_settingValue = false;
    // _layOut reads this property to pick the button's pixmap, so it must be set before the call
    // below.
    m_play->setProperty("glyph", playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    m_play->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    _layOut();
}

QString MediaAudioPreviewPane::elapsedText() const
{
    return m_elapsed->text();
}

QString MediaAudioPreviewPane::totalText() const
{
    return m_total->text();
}

QString MediaAudioPreviewPane::formatTime(qint64 milliseconds)
{
    // Negative times count as 0 and fractions of a second are cut off: 3725999 ms gives 3725
    // seconds, shown as "1:02:05", and 59999 ms shows "00:59".
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    const qint64 hours = seconds / 3600;
    const QString minutesSeconds = QStringLiteral("%1:%2")
                                       .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                       .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Hours are kept: a long recording must not read as a short one.
    if (hours > 0)
        return QString::number(hours) + QLatin1Char(':') + minutesSeconds;
    return minutesSeconds;
}

double MediaAudioPreviewPane::progressFor(qint64 positionMs, qint64 durationMs)
{
    // Keeps a duration that is zero or negative out of the division. Otherwise 30000 of 120000 ms
    // gives 0.25, and a position past the end gives 1.
    if (durationMs < 1)
        return 0;
    return std::clamp(static_cast<double>(positionMs) / static_cast<double>(durationMs), 0.0, 1.0);
}

// The height decides between the two arrangements, so a resize can switch them as well as move the
// children.
void MediaAudioPreviewPane::resizeEvent(QResizeEvent *)
{
    _layOut();
}

void MediaAudioPreviewPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

void MediaAudioPreviewPane::_layOut()
{
    const bool compact = isCompact();
    const int iconSize = compact ? 48 : 72;
    const int buttonSize = compact ? 36 : 48;
    const int glyph = compact ? 22 : 32;
    // The position poll lays out five times a second; the pixmaps only change
    // with the size class and the play glyph.
    const QString glyphName = m_play->property("glyph").toString();
    // On the first run the optional is empty and differs from both true and false, so both pixmaps
    // are drawn.
    if (m_paintedCompact != compact)
        m_icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("audiotrack"), iconSize, audioPaneAccent(0.85)));
    if (m_paintedCompact != compact || m_paintedGlyph != glyphName) {
        m_play->setIcon(QIcon(OrvaneIcons::pixmap(glyphName, glyph, rgba(kAudioPaneAccent))));
        m_play->setIconSize(QSize(glyph, glyph));
    }
    // Stored only after both checks, because each of them compares with the previous size class.
    m_paintedCompact = compact;
    m_paintedGlyph = glyphName;
    m_name->setVisible(!compact);
    if (!compact) {
        // At most 420 wide, with 24 pixels free on each side: a pane 400 wide gives w = 352 and
        // left = 24, one 600 wide gives 420 and 90.
        const int w = qMin(420, qMax(0, width() - 48));
        const int left = (width() - w) / 2;
        // The sum of the heights and gaps stepped through below, 220 in all with the 48 pixel
        // button; a pane 320 high starts at y = 50. A changed step has to be changed here too, or
        // the column is no longer centred.
        const int column = 72 + 12 + 24 + 12 + 20 + 4 + 16 + 12 + buttonSize;
        int y = qMax(24, (height() - column) / 2);
        m_icon->setGeometry(left, y, w, 72);
        y += 72 + 12;
        // Shortened from the stored name, not from the label's text, so a wider pane brings the
        // cut characters back.
        m_name->setText(m_name->fontMetrics().elidedText(m_fileName, Qt::ElideRight, w));
        m_name->setGeometry(left, y, w, 24);
        y += 24 + 12;
        m_slider->setGeometry(left, y, w, 20);
        y += 20 + 4;
        // Each time takes half the width, 8 pixels in from the outer edge; w = 352 gives two
        // labels of 168.
        m_elapsed->setGeometry(left + 8, y, w / 2 - 8, 16);
        m_total->setGeometry(left + w / 2, y, w / 2 - 8, 16);
        y += 16 + 12;
        m_play->setGeometry((width() - buttonSize) / 2, y, buttonSize, buttonSize);
        return;
    }
    const int left = 12;
    const int right = width() - 12;
    const int bottom = height() - 8;
    // The compact form is measured from the bottom: at a height of 120 the row starts at 76, and
    // the icon gets the 68 pixels between 8 and there.
    const int rowTop = bottom - buttonSize;
    m_icon->setGeometry(left, 8, right - left, qMax(0, rowTop - 8));
    m_play->setGeometry(left, rowTop, buttonSize, buttonSize);
    const int columnLeft = left + buttonSize + 8;
    const int columnWidth = qMax(0, right - columnLeft);
    // Slider (20) and times (16) together are as high as the 36 pixel button beside them.
    m_slider->setGeometry(columnLeft, rowTop, columnWidth, 20);
    m_elapsed->setGeometry(columnLeft + 8, rowTop + 20, columnWidth / 2 - 8, 16);
    m_total->setGeometry(columnLeft + columnWidth / 2, rowTop + 20, columnWidth / 2 - 8, 16);
}

} // namespace orvane
