/*
 * Shows the project's brand as a card and keeps that card in step with the session. A session
 * change goes to scheduleRefresh(), which arms one timer; refresh() then collects the brand
 * sources through gatherSources() and rebuilds the card if they differ from the last ones.
 * rebuildCard() works from m_sources and m_projectName alone, so the constructor and
 * setProjectName() can call it without a new read. Swatches are deleted and made anew on each
 * rebuild, and a copied mark goes with them.
 */
#include "app/ide/design/design_canvas_style_guide_widget.h"

#include "app/ide/design/design_canvas_project.h"

#include "app/ide/session/controller_ide_session.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {
namespace {

// Relative luminance by the WCAG formula, from 0 for black to 1 for white: each sRGB channel is
// made linear, then weighted by how bright it looks. Alpha plays no part, so a translucent colour
// counts as opaque.
double relativeLuminance(QColor colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// One brand colour: a circle that copies its hex code when pressed.
class DesignStyleGuideSwatch : public QWidget {
public:
    DesignStyleGuideSwatch(const QString &name, quint32 argb, QWidget *parent = nullptr)
        : QWidget(parent), m_name(name), m_argb(argb)
    {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("design_style_guide_swatch_") + name);
        setToolTip(name + QStringLiteral(" · ") + DesignScreenPreviewHelper::formatHex(argb));
    }
    ~DesignStyleGuideSwatch() override { m_reset.cancel(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = QColor::fromRgba(m_argb);
        p.setPen(QPen(QColor(255, 255, 255, 31), 1));
        p.setBrush(colour);
        // The outline is centred on its path, so half a pixel of inset keeps the 1-pixel line
        // inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (m_copied) {
            // The tick must stand out from the colour under it: pure green has luminance 0.7152,
            // above 0.55, and gets the dark pen, while pure red with 0.2126 gets white.
            p.setPen(QPen(relativeLuminance(colour) > 0.55 ? QColor(0, 0, 0, 222) : QColor(Qt::white), 2.2));
            p.drawPolyline(QPolygonF({QPointF(11, 18.5), QPointF(16, 23.5), QPointF(25, 13.5)}));
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Dragging off before the release calls the copy off. The test is against the whole
        // 36-pixel square, so the corners outside the circle count too.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        const QString hex = DesignScreenPreviewHelper::formatHex(m_argb);
        QApplication::clipboard()->setText(hex);
        m_copied = true;
        // A second copy within the 1400 ms starts the wait again; the older timer would otherwise
        // take the new tick away too early.
        m_reset.cancel();
        setToolTip(QStringLiteral("Copied ") + hex);
        update();
        QPointer<DesignStyleGuideSwatch> self(this);
        m_reset = Clock::instance().singleShot(DesignCanvasStyleGuideWidget::copiedResetMs, this, [self] {
            if (!self)
                return;
            self->m_copied = false;
            // Puts back the text the constructor set. A tooltip still on screen would go on saying
            // "Copied", so it is hidden as well.
            self->setToolTip(self->m_name + QStringLiteral(" · ") + DesignScreenPreviewHelper::formatHex(self->m_argb));
            QToolTip::hideText();
            self->update();
        });
    }

private:
    QString m_name;
    quint32 m_argb;
    bool m_copied = false;
    TimerHandle m_reset;
};

} // namespace

DesignCanvasStyleGuideWidget::DesignCanvasStyleGuideWidget(ControllerIdeSession &session,
                                                           const DesignCanvasProject *project,
                                                           QWidget *parent)
    : QWidget(parent), m_session(session), m_project(project)
{
    setObjectName(QStringLiteral("design_style_guide"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    m_card = new QWidget;
    m_card->setObjectName(QStringLiteral("design_style_guide_card"));
    m_card->setMaximumWidth(360);
    m_card->setMinimumWidth(280);
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(0);
    m_title = new QLabel;
    // A project name holding markup characters is shown as typed, not read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle = new QLabel(QStringLiteral("Style guide"));
    m_swatchBox = new QWidget;
    // Exactly four swatches and their gaps: 4 × 36 + 3 × 8 = 168.
    m_swatchBox->setFixedSize(168, 36);
    m_swatchRow = new QHBoxLayout(m_swatchBox);
    m_swatchRow->setContentsMargins(0, 0, 0, 0);
    m_swatchRow->setSpacing(8);
    m_sample = new QLabel(QStringLiteral("Aa"));
    column->addWidget(m_title);
    column->addSpacing(4);
    column->addWidget(m_subtitle);
    column->addSpacing(20);
    column->addWidget(m_swatchBox);
    column->addSpacing(22);
    column->addWidget(m_sample);
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    connect(&m_session, &ChangeNotifier::changed, this, &DesignCanvasStyleGuideWidget::scheduleRefresh);
    // Gives the labels their text and colours from the still empty sources; the first refresh
    // fills in the project's own.
    rebuildCard();
    scheduleRefresh();
}

void DesignCanvasStyleGuideWidget::setProjectName(const QString &name)
{
    // Callers may pass the name on every update of their own: an unchanged one costs neither a
    // rebuild nor a read.
    if (name == m_projectName)
        return;
    m_projectName = name;
    rebuildCard();
    scheduleRefresh();
}

QString DesignCanvasStyleGuideWidget::titleText() const
{
    return m_title->text();
}

void DesignCanvasStyleGuideWidget::scheduleRefresh()
{
    // A pending timer is left alone, not pushed back, so a steady stream of changes can't hold off
    // the refresh for ever.
    if (m_refresh.isActive())
        return;
    m_refresh = Clock::instance().singleShot(m_refreshedOnce ? refreshDelayMs : 0, this, [this] { refresh(); });
}

DesignScreenPreviewHelper::BrandSources DesignCanvasStyleGuideWidget::gatherSources()
{
    QMap<QString, QString> byPath;
    QStringList candidates;
    if (m_project) {
        for (const auto &[path, content] : m_project->fileTexts()) {
            if (path.isEmpty() || content.isEmpty())
                continue;
            // A path listed twice stays one candidate at its first place, while insert() keeps the
            // later text: "a.css" with "x", then with "y", is offered once and reads as "y".
            if (!byPath.contains(path))
                candidates.append(path);
            byPath.insert(path, content);
        }
    }
    const auto reader = [&](const QString &path) {
        const QString known = byPath.value(path);
        // Text of nothing but whitespace counts as not known, so the session is asked; if it has
        // none either, the reader gives an empty string.
        if (!known.trimmed().isEmpty())
            return known;
        return m_session.syncedCleanContentForPath(path).value_or(QString());
    };
    const DesignScreenPreviewHelper::BrandSources sources = DesignScreenPreviewHelper::readBrandColorSources(
        candidates, reader, [this](const QString &path, const QString &css) { return m_tokens.cssTokens(path, css); });
    m_tokens.sweep();
    return sources;
}

void DesignCanvasStyleGuideWidget::refresh()
{
    // The timer has fired; dropping its handle lets scheduleRefresh() arm the next one.
    m_refresh = TimerHandle();
    m_refreshedOnce = true;
    const DesignScreenPreviewHelper::BrandSources fresh = gatherSources();
    if (fresh == m_sources)
        return;
    m_sources = fresh;
    rebuildCard();
    // A change is followed by another look after the delay, and so on until two reads in a row
    // agree.
    scheduleRefresh();
}

void DesignCanvasStyleGuideWidget::rebuildCard()
{
    const bool ready = DesignScreenPreviewHelper::brandColorsReady(m_sources.css, m_sources.dart);
    const std::optional<DesignScreenPalette> palette =
        ready ? std::optional(DesignScreenPreviewHelper::paletteFromSources(m_sources.css, m_sources.dart)) : std::nullopt;
    // Until the brand colours are ready, fixed dark card colours stand in. HexArgb writes the
    // alpha too, so translucent colours survive the trip through the stylesheet.
    const QString background = QColor::fromRgba(palette ? palette->background : 0xFF14141A).name(QColor::HexArgb);
    const QString title = QColor::fromRgba(palette ? palette->textPrimary : 0xFFE6E6EC).name(QColor::HexArgb);
    const QString muted = QColor::fromRgba(palette ? palette->textMuted : 0xFFB4B4BE).name(QColor::HexArgb);
    m_card->setStyleSheet(QStringLiteral("#design_style_guide_card{background:%1;border:1px solid #2a2a33;border-radius:12px;}")
                              .arg(background));
    const QString name = m_projectName.trimmed();
    m_title->setText(name.isEmpty() ? QStringLiteral("Brand") : name);
    m_title->setStyleSheet(QStringLiteral("color:%1;font-size:18px;font-weight:700;letter-spacing:-0.3px;").arg(title));
    m_subtitle->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(muted));
    m_sample->setStyleSheet(QStringLiteral("color:%1;font-size:24px;font-weight:600;").arg(title));
    // A deleted widget leaves its layout by itself, so m_swatchRow needs no clearing. The list
    // does, or it would hand out dead pointers through swatches().
    qDeleteAll(m_swatches);
    m_swatches.clear();
    // The row stays empty here, but its box has a fixed size, so the card keeps its height.
    if (!ready)
        return;
    for (const auto &[argb, swatchName] : DesignScreenPreviewHelper::brandRoleSwatches(m_sources.css, m_sources.dart)) {
        auto *swatch = new DesignStyleGuideSwatch(swatchName, argb, m_swatchBox);
        m_swatchRow->addWidget(swatch);
        m_swatches.append(swatch);
    }
}

} // namespace orvane
