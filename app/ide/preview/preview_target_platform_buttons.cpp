/*
 * Builds one toolbar segment per preview target and keeps their highlight in step with the
 * selection. A click goes through choose(), which repaints, calls the callback and then makes sure
 * the design surface is showing; a change from outside comes in through setSelected(), which only
 * repaints. Incoming targets are normalised first, so a stored value that has no segment of its
 * own can still be matched to one.
 */
#include "app/ide/preview/preview_target_platform_buttons.h"

#include "app/toolchain/preview_target_platform_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_toolbar_action_cluster.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

namespace {

// The order is the order on screen, and setSelected() pairs these with m_segments and m_icons by
// index, so the three must stay in step.
constexpr PreviewTargetPlatform kPreviewTargets[] = {PreviewTargetPlatform::ide, PreviewTargetPlatform::macos,
                                                     PreviewTargetPlatform::ios};

QString previewTargetGlyph(PreviewTargetPlatform target)
{
    const QString kind = PreviewTargetPlatformHelper::icon(target);
    if (kind == QLatin1String("tablet"))
        return QStringLiteral("tablet_mac");
    if (kind == QLatin1String("phone"))
        return QStringLiteral("phone_iphone");
    // Any kind other than tablet or phone gets the desktop glyph.
    return QStringLiteral("desktop_windows");
}

} // namespace

PreviewTargetPlatformButtons::PreviewTargetPlatformButtons(std::shared_ptr<PreviewRunToolbarSources> sources,
                                                           PreviewTargetPlatform selected,
                                                           std::function<void(PreviewTargetPlatform)> onSelect,
                                                           bool compact, QWidget *parent)
    : QWidget(parent), m_sources(std::move(sources)),
      m_selected(PreviewTargetPlatformHelper::normalizePlatform(selected)), m_onSelect(std::move(onSelect))
{
    QList<QWidget *> children;
    // Compact takes 2 pixels off the left and right, 10 down to 8; the height stays the same.
    const QMarginsF insets = compact ? QMarginsF(8, 8, 8, 8) : QMarginsF(10, 8, 10, 8);
    for (const PreviewTargetPlatform target : kPreviewTargets) {
        auto *icon = new QLabel();
        auto *segment = new OrvaneToolbarSegmentButton(
            icon, [this, target] { choose(target); }, PreviewTargetPlatformHelper::label(target), insets,
            target == m_selected);
        m_icons.append(icon);
        m_segments.append(segment);
        children.append(segment);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new OrvaneToolbarActionCluster(children), 0, Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(36);
    // Paints the icons for the first time: the labels above were created empty. m_iconsPainted is
    // still false, so the call goes through although the selection is unchanged.
    setSelected(m_selected);
}

void PreviewTargetPlatformButtons::setSelected(PreviewTargetPlatform target)
{
    // The cluster follows the controller on every notification; repaint the
    // icons only when the choice moves.
    const PreviewTargetPlatform normalized = PreviewTargetPlatformHelper::normalizePlatform(target);
    if (m_iconsPainted && normalized == m_selected)
        return;
    m_iconsPainted = true;
    m_selected = normalized;
    for (int i = 0; i < m_segments.size(); ++i) {
        const bool on = kPreviewTargets[i] == m_selected;
        m_segments[i]->setSelected(on);
        // A pixmap has its colour and pixel ratio fixed when it is made, so each change of
        // selection needs new ones.
        m_icons[i]->setPixmap(OrvaneIcons::pixmap(previewTargetGlyph(kPreviewTargets[i]), 16,
                                                  QColor::fromRgba(on ? OrvaneColors::accent : 0x99D5D2D0),
                                                  devicePixelRatioF()));
    }
}

void PreviewTargetPlatformButtons::choose(PreviewTargetPlatform target)
{
    // Highlights first, so the callback already finds the new choice in selected(). A click on the
    // current segment repaints nothing but still runs the callback.
    setSelected(target);
    if (m_onSelect)
        m_onSelect(target);
    if (!m_sources->isDesignSurface())
        m_sources->showDesignSurface();
}

} // namespace orvane
