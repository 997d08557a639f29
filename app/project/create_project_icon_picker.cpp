/*
 * Lets the user choose, change or remove an icon, without opening a file dialog or storing
 * anything itself. Clicks only call the two callbacks; the new choice is shown once setIconPath()
 * is called, which decodes the file and updates the tile, the placeholder and the buttons
 * together. The tile is a plain QWidget, so its hover, clicks and painting are handled through an
 * event filter. Hovering retargets an animated tint whose ticks repaint the tile.
 */
#include "app/project/create_project_icon_picker.h"

#include "app/project/create_project_wizard_glyphs.h"
#include "app/ui/orvane_animated_color.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_logo_placeholder.h"
#include "app/ui/theme_helper.h"

#include <QBoxLayout>
#include <QEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvane {

CreateProjectIconPicker::CreateProjectIconPicker(std::function<void()> onPick, std::function<void()> onRemove,
                                                 QWidget *parent)
    : QWidget(parent), m_onPick(std::move(onPick)), m_onRemove(std::move(onRemove)), m_tile(new QWidget(this)),
      m_placeholder(new OrvaneLogoPlaceholder(tileSide, std::nullopt, OrvaneLogoPlaceholder::defaultAssetPath(),
                                              m_tile)),
      m_pick(new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle(), this)),
      m_remove(new OrvaneButton(QStringLiteral("Remove"), ThemeHelper::orvaneDialogCancelButtonStyle(), this)),
      m_tint(std::make_unique<OrvaneAnimatedColor>(this, hoverFadeMs, OrvaneColors::raisedSurface))
{
    setObjectName(QStringLiteral("CreateProjectIconPicker"));
    m_tile->setObjectName(QStringLiteral("iconTile"));
    m_tile->setFixedSize(tileSide, tileSide);
    m_tile->setCursor(Qt::PointingHandCursor);
    m_tile->setAttribute(Qt::WA_Hover);
    m_tile->installEventFilter(this);
    m_placeholder->setGeometry(0, 0, tileSide, tileSide);
    // The placeholder covers the whole tile, so without this it would take the clicks meant for
    // the tile.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tint->setOnTick([this] { m_tile->update(); });
    connect(m_pick, &QAbstractButton::clicked, this, [this] {
        if (m_onPick)
            m_onPick();
    });
    connect(m_remove, &QAbstractButton::clicked, this, [this] {
        if (m_onRemove)
            m_onRemove();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_tile, 0, Qt::AlignHCenter);
    layout->addWidget(m_pick, 0, Qt::AlignHCenter);
    layout->addWidget(m_remove, 0, Qt::AlignHCenter);
    setIconPath(std::nullopt);
}

// Defined here because the header only forward-declares OrvaneAnimatedColor, and unique_ptr needs
// the complete type to delete it.
CreateProjectIconPicker::~CreateProjectIconPicker() = default;

QImage CreateProjectIconPicker::decodeCovering(const QString &path, int side)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size is read before any pixels are decoded; a file that reports none is treated as
    // unreadable.
    const QSize original = reader.size();
    if (!original.isValid() || original.isEmpty())
        return QImage();
    // Decode no larger than needed to cover the square, then crop its middle.
    const double scale = std::max(double(side) / original.width(), double(side) / original.height());
    // With side 144, a 576 x 288 file gives scale 0.5 and decodes at 288 x 144. Rounding up and
    // the lower bound keep both edges at least as long as the square, and smaller files are
    // enlarged.
    const QSize scaled(std::max(side, int(std::ceil(original.width() * scale))),
                       std::max(side, int(std::ceil(original.height() * scale))));
    reader.setScaledSize(scaled);
    const QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // Uses the decoded image's own size, since the auto transform may have swapped width and
    // height. For 288 x 144 the crop starts at x = 72, y = 0.
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

void CreateProjectIconPicker::setIconPath(const std::optional<QString> &path)
{
    m_path = path;
    m_image = path ? decodeCovering(*path, decodeSide) : QImage();
    // Three states: no path shows the glyph drawn in paintTile(), a decoded image is painted there
    // too, and a path without an image shows the placeholder widget.
    m_placeholder->setVisible(path && m_image.isNull());
    m_pick->setText(path ? QStringLiteral("Change") : QStringLiteral("Upload icon"));
    m_remove->setVisible(path.has_value());
    m_tile->update();
}

bool CreateProjectIconPicker::showsPlaceholder() const { return m_path && m_image.isNull(); }

void CreateProjectIconPicker::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_tint->setTarget(hovered ? withAlpha(OrvaneColors::accent, 0.16) : OrvaneColors::raisedSurface);
}

bool CreateProjectIconPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tile)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        setHovered(true);
        break;
    case QEvent::Leave:
        setHovered(false);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_onPick)
            m_onPick();
        // Consumes the release of any button, so it does not travel on to the parent widgets.
        return true;
    case QEvent::Paint:
        paintTile();
        // Stops the tile's own paint handling, as everything was just drawn; the placeholder child
        // still paints itself.
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CreateProjectIconPicker::paintTile()
{
    QPainter painter(m_tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset centres the 1 px border on the pixels, from 0.5 to 71.5, so it is
    // neither blurred nor cut off at the tile's edge.
    const QRectF box = QRectF(m_tile->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    painter.fillPath(shape, m_tint->current());
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(box, m_image);
        painter.restore();
    } else if (!m_path) {
        paintCreateProjectGlyph(painter, box, CreateProjectGlyph::addPhoto, 28,
                                QColor::fromRgba(m_hovered ? OrvaneColors::accent : OrvaneColors::mutedText));
    }
    // Drawn last so that the image does not cover the border.
    painter.setPen(QPen(m_hovered ? withAlphaColor(OrvaneColors::accent, 0.6) : QColor::fromRgba(OrvaneColors::hairline),
                        1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace orvane
