/*
 * Draws a tappable box that also takes desktop drops and reports both through callbacks. Hover and
 * drag events go through setLook, which stores the two flags and lets applyLook choose new target
 * colours, icon and title. The colour animations then request repaints, and paintEvent draws
 * whatever colour they hold at that moment. A drop is reduced to local paths, of which the first
 * usable one is handed on. The compact flag is fixed at construction and selects both the layout
 * and some of the wording.
 */
#include "app/ai/composer_bar/ai_skill_upload_zone.h"

#include "app/ai/composer_bar/ai_composer_text_label.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr QRgb kUploadZoneCard = 0xFF1E2130;

// Dragging is tested before hovering, here and for the border, so when both flags are set the
// stronger drag tint wins: 0.08 of the accent rather than 0.06.
QRgb uploadZoneFill(bool hovered, bool dragging)
{
    if (dragging)
        return lerpRgb(OrvaneColors::raisedSurface, OrvaneColors::accent, 0.08);
    if (hovered)
        return lerpRgb(OrvaneColors::raisedSurface, OrvaneColors::accent, 0.06);
    return kUploadZoneCard;
}

QRgb uploadZoneBorder(bool hovered, bool dragging)
{
    if (dragging)
        return withAlpha(OrvaneColors::accent, 0.85);
    if (hovered)
        return withAlpha(OrvaneColors::accent, 0.35);
    return OrvaneColors::hairline;
}

} // namespace

AiSkillUploadZone::AiSkillUploadZone(bool compact, std::function<void()> onTap, std::function<void(QString)> onDropPath,
                                     QWidget *parent)
    : QWidget(parent), m_compact(compact), m_onTap(std::move(onTap)), m_onDropPath(std::move(onDropPath)),
      m_border(this, lookChangeMs, uploadZoneBorder(false, false)), m_fill(this, lookChangeMs, uploadZoneFill(false, false))
{
    setObjectName(QStringLiteral("AiSkillUploadZone"));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    // The animations only change a stored colour; without these repaint requests the box would
    // stay at the colour of its last paint until something else redrew it.
    m_border.setOnTick([this] { update(); });
    m_fill.setOnTick([this] { update(); });
    m_icon = new QLabel(this);
    m_icon->setTextFormat(Qt::PlainText);
    m_title = AiComposerTextLabel::create(QString(), CustomTextSize::size12(this), m_compact, OrvaneColors::text, this);
    m_title->setAlignment(Qt::AlignCenter);
    if (m_compact) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        row->addStretch(1);
        row->addWidget(m_icon);
        row->addWidget(m_title);
        row->addStretch(1);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 18, 16, 18);
        column->setSpacing(6);
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
        column->addWidget(m_title);
        m_second = AiComposerTextLabel::create(
            QStringLiteral("Saved to project guidance folder. Design keeps Orvane structure."),
            CustomTextSize::size10(this), false, OrvaneColors::mutedText, this);
        m_second->setAlignment(Qt::AlignCenter);
        m_second->setWordWrap(true);
        column->addWidget(m_second);
    }
    // This has to come after the labels are built, because it writes to both. It also gives the
    // title its first text, and does so without animating since there is no earlier look to change
    // from.
    applyLook(false);
}

std::optional<QString> AiSkillUploadZone::pickDroppedPath(const QList<AiSkillDroppedItem> &items)
{
    for (const AiSkillDroppedItem &item : items) {
        // Dropping "a.png", then "Brand.MD", then a folder yields "Brand.MD": the image fails both
        // tests, the lowercased name passes, and the loop stops there. What a folder contains is
        // not looked at here.
        if (item.isFolder || item.path.toLower().endsWith(QLatin1String(".md")))
            return item.path;
    }
    return std::nullopt;
}

QString AiSkillUploadZone::titleText() const { return m_title->text(); }

QString AiSkillUploadZone::iconName() const
{
    if (m_dragging)
        return QStringLiteral("download");
    return m_compact ? QStringLiteral("add_circle_outline") : QStringLiteral("cloud_upload");
}

void AiSkillUploadZone::_handleDrop(const QList<AiSkillDroppedItem> &items)
{
    // Qt sends no drag leave after a drop, so the drag look must be cleared here, even when no
    // item qualifies. The callback comes last, once the look is settled.
    setLook(m_hovered, false);
    const std::optional<QString> path = pickDroppedPath(items);
    if (path && !path->isEmpty() && m_onDropPath)
        m_onDropPath(*path);
}

void AiSkillUploadZone::setLook(bool hovered, bool dragging)
{
    // Events that change neither flag stop here, so they neither retarget the animations nor
    // rebuild the icon.
    if (hovered == m_hovered && dragging == m_dragging)
        return;
    m_hovered = hovered;
    m_dragging = dragging;
    applyLook(true);
}

void AiSkillUploadZone::applyLook(bool animate)
{
    const bool lit = m_hovered || m_dragging;
    m_border.setTarget(uploadZoneBorder(m_hovered, m_dragging), animate);
    m_fill.setTarget(uploadZoneFill(m_hovered, m_dragging), animate);
    const QColor iconColor = QColor::fromRgba(lit ? OrvaneColors::accent : OrvaneColors::mutedText);
    m_icon->setPixmap(OrvaneIcons::pixmap(iconName(), m_compact ? 18 : 26, iconColor));
    if (m_dragging)
        m_title->setText(m_compact ? QStringLiteral("Drop instruction file or folder")
                                   : QStringLiteral("Drop instruction file or folder here"));
    else
        m_title->setText(QStringLiteral("Import a brand or design pack"));
    // Only the compact title dims when idle; in the large form the title keeps the full text
    // colour and the icon alone shows the change.
    const QRgb titleColor = m_compact && !lit ? OrvaneColors::mutedText : OrvaneColors::text;
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(titleColor).name(QColor::HexArgb)));
    update();
}

void AiSkillUploadZone::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double width = m_dragging ? 1.5 : 1.0;
    p.setPen(QPen(m_border.current(), width));
    p.setBrush(m_fill.current());
    // A pen is centred on its path, so the box shrinks by half the pen width on each side. With
    // the 1.5 drag border that is 0.75, which keeps the outer half of the stroke from being cut
    // off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.drawRoundedRect(box, 10, 10);
}

void AiSkillUploadZone::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setLook(true, m_dragging);
}

void AiSkillUploadZone::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setLook(false, m_dragging);
}

void AiSkillUploadZone::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt delivers the release to the widget that was pressed, even when the pointer has left it.
    // The position test lets the user cancel a tap by sliding off before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void AiSkillUploadZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    // Accepting the enter event is what makes Qt deliver the later drag leave and drop here. Web
    // links pass the test above too, and are sorted out only in dropEvent.
    event->acceptProposedAction();
    setLook(m_hovered, true);
}

void AiSkillUploadZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    setLook(m_hovered, false);
}

void AiSkillUploadZone::dropEvent(QDropEvent *event)
{
    QList<AiSkillDroppedItem> items;
    for (const QUrl &url : event->mimeData()->urls()) {
        // A link dragged from a browser has no local path and is skipped. If nothing remains, the
        // empty list still goes to _handleDrop so that the drag look ends.
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        items.append({path, QFileInfo(path).isDir()});
    }
    event->acceptProposedAction();
    _handleDrop(items);
}

} // namespace orvane
