/*
 * Keeps the page filling the layer and lays a backdrop with the search panel over it whenever the
 * find controller says it is visible. The controller's flag is the one source of truth: backdrop
 * clicks and the escape scope just call hide on it, and sync builds or discards the overlay to
 * match. The overlay is in no layout, so placeOverlay sets its geometry by hand, on creation and
 * on each resize.
 */
#include "app/ide/find/find_in_files_overlay_layer.h"

#include "app/core/app_container.h"
#include "app/ide/find/controller_find_in_files.h"
#include "app/ide/find/find_in_files_panel_widget.h"
#include "app/ui/orvane_dim_backdrop.h"
#include "app/ui/orvane_escape_scope.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

FindInFilesOverlayLayer::FindInFilesOverlayLayer(QWidget *page, QWidget *parent) : QWidget(parent), m_page(page)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    watch<ControllerFindInFiles>(this, [this] { sync(); });
    // The panel may already be due when the layer is built, so the state is applied once without
    // waiting for a change.
    sync();
}

void FindInFilesOverlayLayer::sync()
{
    const bool visible = appContainer().read<ControllerFindInFiles>().isVisible();
    // Makes repeated notifications harmless: the controller also changes for queries and results,
    // and an open panel must not be built anew for those.
    if (visible == bool(m_overlay))
        return;
    if (!visible) {
        // Later: the hide may come from inside the panel's own handlers.
        m_overlay->hide();
        m_overlay->deleteLater();
        // Cleared at once, not when the deletion happens, so that showing again before then builds
        // a new overlay.
        m_overlay = nullptr;
        m_panel = nullptr;
        return;
    }
    // Dims the page; a press outside the panel closes it.
    auto *backdrop = new OrvaneDimBackdrop(QColor(0, 0, 0, 115), [] { appContainer().read<ControllerFindInFiles>().hide(); },
                                           this);
    backdrop->setObjectName(QStringLiteral("findInFilesBackdrop"));
    m_panel = new FindInFilesPanelWidget;
    auto *scope = new OrvaneEscapeScope(m_panel, [] { appContainer().read<ControllerFindInFiles>().hide(); }, true,
                                        false, backdrop);
    scope->setObjectName(QStringLiteral("findInFilesEscapeScope"));
    // Set before placeOverlay, which does nothing without an overlay.
    m_overlay = backdrop;
    placeOverlay();
    backdrop->show();
    backdrop->raise();
}

void FindInFilesOverlayLayer::placeOverlay()
{
    if (!m_overlay)
        return;
    m_overlay->setGeometry(rect());
    auto *scope = m_overlay->findChild<OrvaneEscapeScope *>(QStringLiteral("findInFilesEscapeScope"));
    if (!scope)
        return;
    const int maxHeight = int(std::floor(height() * FindInFilesPanelWidget::maxHeightFraction));
    const int width = FindInFilesPanelWidget::panelWidth;
    // Centred across: a layer 400 wider than the panel leaves 200 on each side. The height is a
    // fraction of the layer's, rounded down and never negative.
    scope->setGeometry((this->width() - width) / 2, panelTopOffset, width, std::max(maxHeight, 0));
}

void FindInFilesOverlayLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

// Out of line: the guarded children are complete only here.
FindInFilesOverlayLayer::~FindInFilesOverlayLayer() = default;

} // namespace orvane
