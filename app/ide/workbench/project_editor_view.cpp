#include "app/ide/workbench/project_editor_view.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/explorer/project_explorer_tree_flatten.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_two_pane_split.h"
#include "app/platform/controller_navigator.h"
#include "app/project/files/project_file_tree_rezerer.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"

#include <QVBoxLayout>

namespace orvane {
namespace {

// The layout order always names the three zones once; a damaged one falls
// back to the usual order rather than dropping a zone.
QList<IdeLayoutZoneId> editorViewCompleteOrder(const QList<IdeLayoutZoneId> &order)
{
    QList<IdeLayoutZoneId> seen;
    for (IdeLayoutZoneId id : order) {
        if (!seen.contains(id))
            seen.append(id);
    }
    if (seen.size() == 3)
        return seen;
    return defaultIdeLayoutOrder();
}

} // namespace

ProjectEditorView::ProjectEditorView(Parts parts, QWidget *parent)
    : QWidget(parent),
      m_session(parts.session),
      m_order(editorViewCompleteOrder(parts.layoutOrder)),
      m_rootName(parts.rootName)
{
    setObjectName(QStringLiteral("ProjectEditorView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::baseSurface));
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QList<QWidget *> actions;
    if (parts.versionChip)
        actions.append(parts.versionChip);
    std::function<void()> onBack = std::move(parts.onBack);
    if (!onBack)
        onBack = [this] { appContainer().read<ControllerNavigator>().popView(this); };
    m_topBar = new OrvaneDashboardSubviewToolbar(std::move(onBack), nullptr, actions, this);
    column->addWidget(m_topBar);

    ProjectExplorerDiskPathsLoader::Source source = std::move(parts.explorerPaths);
    if (!source.projectRoot)
        source.projectRoot = [this] { return m_session ? m_session->projectRoot() : std::nullopt; };
    if (!source.diskRevision)
        source.diskRevision = [this] { return m_session ? m_session->diskRevision() : 0; };
    m_loader = new ProjectExplorerDiskPathsLoader(std::move(source), this);
    // The project's top level is always open.
    QSet<QString> expanded = m_session->expandedExplorerFolders();
    expanded.insert(ProjectExplorerTreeFlatten::kRootFolderKey);
    m_explorer = new ProjectExplorerTreePane(ProjectFileNode{m_rootName, QString(), false, {}}, expanded,
                                             m_session->activeFilePath());
    m_codeZone = new ProjectEditorCodeZone(*m_session, parts.theme, nullptr, std::move(parts.writers));
    m_chatPanel = parts.chatPanel ? parts.chatPanel : new QWidget;

    m_inner = new IdeTwoPaneSplit(zone(m_order[1]), zone(m_order[2]));
    m_outer = new IdeTwoPaneSplit(zone(m_order[0]), m_inner, this);
    column->addWidget(m_outer, 1);

    connect(m_loader, &ProjectExplorerDiskPathsLoader::changed, this, [this] { applyExplorerPaths(); });
    connect(m_explorer, &ProjectExplorerTreePane::fileRowClicked, this, [this](const QString &path) {
        // The row is already on screen: selecting it must not scroll the list.
        if (!m_session)
            return;
        m_explorer->suppressNextScroll();
        m_session->openFile(path);
    });
    connect(m_session, &ControllerIdeSession::changed, this, [this] {
        m_explorer->setSelectedFilePath(m_session->activeFilePath());
        reloadExplorerIfStale();
    });
    reloadExplorerIfStale();
}

QWidget *ProjectEditorView::zone(IdeLayoutZoneId id) const
{
    switch (id) {
    case IdeLayoutZoneId::explorer:
        return m_explorer;
    case IdeLayoutZoneId::editor:
        return m_codeZone;
    case IdeLayoutZoneId::ai:
        return m_chatPanel;
    }
    return nullptr;
}

void ProjectEditorView::reloadExplorerIfStale()
{
    if (!m_session)
        return;
    const std::optional<QString> root = m_session->projectRoot();
    // A change during a load is caught when the load ends.
    if (!root || root->isEmpty() || m_loader->isLoading())
        return;
    if (m_loader->loadedRoot() == root && m_loader->loadedRevision() == m_session->diskRevision())
        return;
    spawn(m_loader->reloadDiskPaths(), QStringLiteral("ProjectEditorView.reloadExplorer"));
}

void ProjectEditorView::applyExplorerPaths()
{
    if (m_loader->isLoading())
        return;
    m_explorer->setRoot(ProjectFileTreeRezerer::buildFromPaths(m_loader->diskPaths(), m_rootName));
    reloadExplorerIfStale();
}

int ProjectEditorView::fixedWidthOf(IdeLayoutZoneId id) const
{
    switch (id) {
    case IdeLayoutZoneId::explorer:
        return kExplorerWidth;
    case IdeLayoutZoneId::ai:
        return kChatPanelWidth;
    case IdeLayoutZoneId::editor:
        break;
    }
    return 0;
}

void ProjectEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyInitialWidths();
}

// The side zones start at their usual widths and the editor takes the rest;
// afterwards the widths are the user's, moved with the dividers.
void ProjectEditorView::applyInitialWidths()
{
    if (m_widthsApplied || m_outer->width() <= 0)
        return;
    m_widthsApplied = true;
    const double windowWidth = window()->width();
    const double outerAvailable = m_outer->limits(m_outer->width(), windowWidth).available;
    const double outerGap = m_outer->width() - outerAvailable;
    const bool editorFirst = m_order[0] == IdeLayoutZoneId::editor;
    // The inner divider is as wide as the outer one.
    const double trailingSides = fixedWidthOf(m_order[1]) + fixedWidthOf(m_order[2]) + outerGap;
    m_outer->setLeadingWidth(editorFirst ? outerAvailable - trailingSides : fixedWidthOf(m_order[0]));
    const double innerAvailable = m_inner->limits(m_inner->width(), windowWidth).available;
    const bool editorSecond = m_order[1] == IdeLayoutZoneId::editor;
    m_inner->setLeadingWidth(editorSecond ? innerAvailable - fixedWidthOf(m_order[2]) : fixedWidthOf(m_order[1]));
}

} // namespace orvane
