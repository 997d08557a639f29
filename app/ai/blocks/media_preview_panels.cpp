/*
 * Builds the widgets shown in place of a media preview: messages, errors, a loading placeholder
 * and an offer to open a video elsewhere. The three text panels share one column of icon, title
 * and path, which opens with a stretch; each builder adds its own content and then a second
 * stretch, so the whole ends up centred vertically. The placeholder is painted instead, with
 * shapes chosen by the kind of file the path names.
 */
#include "app/ai/blocks/media_preview_panels.h"

#include "app/project/project_workspace_helper.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_skeleton.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {
namespace {

QLabel *mediaPanelIcon(const QString &name, int size, QRgb color, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("mediaPanelIcon"));
    // A pixmap does not tell which icon it shows, so the name is kept as a property.
    icon->setProperty("iconName", name);
    icon->setPixmap(OrvaneIcons::pixmap(name, size, rgba(color)));
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

QLabel *mediaPanelText(const QString &objectName, const QString &text, double pixelSize, bool semibold, QRgb color,
                       QWidget *parent)
{
    QLabel *label = MediaPreviewPanels::plainLabel(text, pixelSize, semibold ? QFont::DemiBold : QFont::Normal, color,
                                                   parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    // Long titles and paths wrap within the column.
    label->setWordWrap(true);
    return label;
}

QWidget *mediaPanelColumn(QWidget *parent, const QString &objectName)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(objectName);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    // First half of the vertical centring; without a matching stretch after the content, the
    // content would sit at the bottom.
    layout->addStretch(1);
    return panel;
}

// The icon over a title over a path that every message panel starts with;
// the caller adds what follows and the closing stretch.
QWidget *mediaPanelTitledColumn(QWidget *parent, const QString &objectName, const QString &icon, const QString &title,
                                const QString &path)
{
    QWidget *panel = mediaPanelColumn(parent, objectName);
    // The cast holds because mediaPanelColumn has just given the panel a QVBoxLayout; the callers'
    // casts rely on the same.
    auto *layout = static_cast<QVBoxLayout *>(panel->layout());
    layout->addWidget(mediaPanelIcon(icon, 40, OrvaneColors::mutedText, panel));
    layout->addWidget(mediaPanelText(QStringLiteral("mediaPanelTitle"), title, CustomTextSize::size14(panel), true,
                                     OrvaneColors::text, panel));
    layout->addWidget(mediaPanelText(QStringLiteral("mediaPanelPath"), path, CustomTextSize::size12(panel), false,
                                     OrvaneColors::mutedText, panel));
    return panel;
}

} // namespace

QLabel *MediaPreviewPanels::plainLabel(const QString &text, double pixelSize, QFont::Weight weight, QRgb colour,
                                       QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Set explicitly because a label otherwise guesses the format, and a path or title that looks
    // like markup would be rendered as such.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // A font's pixel size must be above 0, so sizes that round to 0 or less become 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

QWidget *MediaPreviewPanels::message(const QString &icon, const QString &title, const QString &path, QWidget *parent)
{
    QWidget *panel = mediaPanelTitledColumn(parent, QStringLiteral("mediaMessagePanel"), icon, title, path);
    // Balances the opening stretch, so icon, title and path sit in the middle.
    static_cast<QVBoxLayout *>(panel->layout())->addStretch(1);
    return panel;
}

QWidget *MediaPreviewPanels::previewError(const QString &title, const QString &subtitle, QWidget *parent)
{
    // The subtitle takes the place of the path, so it is styled like one and named
    // "mediaPanelPath".
    QWidget *panel = mediaPanelTitledColumn(parent, QStringLiteral("mediaPreviewError"),
                                            QStringLiteral("broken_image"), title, subtitle);
    static_cast<QVBoxLayout *>(panel->layout())->addStretch(1);
    return panel;
}

QWidget *MediaPreviewPanels::loadingSkeleton(const QString &path, QWidget *parent)
{
    // The kind is worked out once and copied into the painting lambda, which therefore needs
    // neither the path nor a new check per frame. If several were true, audio would win over video
    // and video over image.
    const bool image = ProjectWorkspaceHelper::isImageAssetPath(path);
    const bool video = ProjectWorkspaceHelper::isVideoAssetPath(path);
    const bool audio = ProjectWorkspaceHelper::isAudioAssetPath(path);
    auto *pulse = new OrvaneSkeletonPulse(
        [image, video, audio](QPainter &painter, const QRectF &area, const QColor &colour) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            if (audio) {
                const double top = area.center().y();
                // Centres a 48 pixel disc, a gap of 16 and six bars at a pitch of 14, 148 in all:
                // with the centre at x = 200 the disc starts at 126 and the first bar at 190.
                double x = area.center().x() - (48 + 16 + 6 * 14) / 2.0;
                painter.setBrush(colour);
                painter.drawEllipse(QRectF(x, top - 24, 48, 48));
                // The disc's 48 plus the gap of 16; it has to agree with the sum above.
                x += 64;
                for (const int h : {18, 32, 14, 40, 22, 28}) {
                    // Each bar reaches half its height above and below the centre line, so bars of
                    // different heights stay aligned with the disc.
                    painter.drawRoundedRect(QRectF(x, top - h / 2.0, 8, h), 4, 4);
                    x += 14;
                }
                return;
            }
            // A path of no known kind gets the lowest frame, 280x132.
            const QSizeF frame = video ? QSizeF(320, 180) : image ? QSizeF(280, 180) : QSizeF(280, 132);
            const QRectF box(area.center() - QPointF(frame.width() / 2, frame.height() / 2), frame);
            QColor fill = colour;
            // Scales the alpha the colour already has: 0.4 becomes 0.14. The frame stays fainter
            // than the dot, which is drawn in the full colour.
            fill.setAlphaF(fill.alphaF() * 0.35);
            painter.setBrush(fill);
            painter.drawRoundedRect(box, 8, 8);
            painter.setBrush(colour);
            const double dot = video ? 44 : 36;
            // For video the dot sits in the middle of the frame; otherwise it sits 12 pixels in
            // from the top left corner.
            const QPointF at = video ? box.center() - QPointF(dot / 2, dot / 2) : box.topLeft() + QPointF(12, 12);
            painter.drawEllipse(QRectF(at, QSizeF(dot, dot)));
        },
        parent);
    pulse->setObjectName(QStringLiteral("mediaLoadingSkeleton"));
    return pulse;
}

QWidget *MediaPreviewPanels::externalVideo(const QString &path, std::function<void()> openInDefaultPlayer,
                                           QWidget *parent)
{
    QWidget *panel = mediaPanelTitledColumn(parent, QStringLiteral("mediaExternalVideo"), QStringLiteral("videocam"),
                                            QStringLiteral("Video preview is not available on this platform"), path);
    auto *layout = static_cast<QVBoxLayout *>(panel->layout());
    auto *open = new QPushButton(QStringLiteral("Open in default player"), panel);
    open->setObjectName(QStringLiteral("mediaOpenInDefaultPlayer"));
    open->setStyleSheet(QStringLiteral("QPushButton { background: #F26623; color: white; border: none;"
                                       " border-radius: 8px; padding: 8px 16px; }"));
    // The lambda holds its own copy of the callback, and with the panel as context the connection
    // ends when the panel is destroyed. With an empty callback the button still shows, but a click
    // does nothing.
    QObject::connect(open, &QPushButton::clicked, panel, [openInDefaultPlayer] {
        if (openInDefaultPlayer)
            openInDefaultPlayer();
    });
    // The alignment keeps the button at its own width instead of stretching it across the column.
    layout->addWidget(open, 0, Qt::AlignHCenter);
    // Added after the button, so the button counts as part of the centred content.
    layout->addStretch(1);
    return panel;
}

} // namespace orvane
