#include "app/ide/explorer/project_explorer_tree_pane.h"

#include "app/core/after_frame.h"
#include "app/ide/explorer/project_explorer_tree_flatten.h"

#include "app/ui/orvane_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace orvane {
namespace {

QString explorerPaneNormalPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

constexpr int kExplorerPaneIndent = 14;
constexpr int kExplorerPaneLeftPad = 8;

} // namespace

ProjectExplorerTreePane::ProjectExplorerTreePane(ProjectFileNode root, QSet<QString> expandedFolderPaths,
                                                 std::optional<QString> selectedFilePath, QWidget *parent)
    : QAbstractScrollArea(parent),
      m_root(std::move(root)),
      m_expandedPaths(std::move(expandedFolderPaths)),
      m_fileSelection(selectedFilePath)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mergeExpandedAncestors(selectedFilePath);
    m_viewState = ViewState{{}, m_expandedPaths};
    rebuildAllVisibleRows();
    AfterFrame::schedule(this, [this] { scheduleScrollToSelectedFile(); });
}

void ProjectExplorerTreePane::setRoot(const ProjectFileNode &root)
{
    if (root == m_root)
        return;
    m_root = root;
    mergeExpandedAncestors(m_fileSelection.selectedPath());
    rebuildAllVisibleRows();
    scheduleScrollToSelectedFile();
}

void ProjectExplorerTreePane::setSelectedFilePath(const std::optional<QString> &path)
{
    const auto normal = ExplorerFileSelectionController::normalise(path);
    if (normal == m_fileSelection.selectedPath())
        return;
    m_fileSelection.setSelected(normal);
    if (m_suppressNextScroll) {
        m_suppressNextScroll = false;
        return;
    }
    if (!scrollToSelectedFileIfNeeded())
        scheduleScrollToSelectedFile();
}

void ProjectExplorerTreePane::mergeExpandedAncestors(const std::optional<QString> &path)
{
    if (!path)
        return;
    const QStringList parts = explorerPaneNormalPath(*path).split(QLatin1Char('/'));
    QString prefix;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        prefix = i == 0 ? parts[i] : prefix + QLatin1Char('/') + parts[i];
        m_expandedPaths.insert(prefix);
    }
}

void ProjectExplorerTreePane::rebuildAllVisibleRows()
{
    auto rows = ProjectExplorerTreeFlatten::flatten(m_expandedPaths, m_root);
    reindexFolderRows(rows, 0);
    publishViewState(std::move(rows));
}

void ProjectExplorerTreePane::reindexFolderRows(const QList<ProjectExplorerVisibleRow> &rows, int from)
{
    if (from == 0)
        m_folderRowIndex.clear();
    for (int i = from; i < rows.size(); ++i) {
        if (rows[i].folderKey)
            m_folderRowIndex.insert(*rows[i].folderKey, i);
    }
}

void ProjectExplorerTreePane::publishViewState(QList<ProjectExplorerVisibleRow> rows)
{
    m_viewState = ViewState{std::move(rows), m_expandedPaths};
    updateScrollRange();
    viewport()->update();
    emit viewStateChanged();
    if (m_pendingScrollPath)
        AfterFrame::schedule(this, [this] { scrollToPendingFile(); });
}

void ProjectExplorerTreePane::scheduleScrollToSelectedFile()
{
    m_pendingScrollPath = m_fileSelection.selectedPath();
    AfterFrame::schedule(this, [this] { scrollToPendingFile(); });
}

int ProjectExplorerTreePane::fileRowIndex(const QString &path) const
{
    const QString wanted = explorerPaneNormalPath(path);
    const auto &rows = m_viewState.rows;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].isFile && explorerPaneNormalPath(rows[i].node.path) == wanted)
            return i;
    }
    return -1;
}

void ProjectExplorerTreePane::revealRow(int index)
{
    QScrollBar *bar = verticalScrollBar();
    const int top = kRowHeight * index;
    const int offset = bar->value();
    const int viewportHeight = viewport()->height();
    if (top >= offset && top + kRowHeight <= offset + viewportHeight)
        return;
    bar->setValue(qBound(0, top, bar->maximum()));
}

void ProjectExplorerTreePane::scrollToPendingFile()
{
    if (!m_pendingScrollPath)
        return;
    const int index = fileRowIndex(*m_pendingScrollPath);
    // Not among the rows yet: a later publication may bring it.
    if (index < 0)
        return;
    m_pendingScrollPath.reset();
    revealRow(index);
}

bool ProjectExplorerTreePane::scrollToSelectedFileIfNeeded()
{
    const auto &selected = m_fileSelection.selectedPath();
    if (!selected)
        return true;
    const int index = fileRowIndex(*selected);
    if (index < 0)
        return false;
    revealRow(index);
    return true;
}

void ProjectExplorerTreePane::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void ProjectExplorerTreePane::toggleFolder(const QString &folderKey)
{
    if (!m_expandedPaths.remove(folderKey))
        m_expandedPaths.insert(folderKey);
    rebuildAllVisibleRows();
}

int ProjectExplorerTreePane::rowIndexAt(const QPoint &viewportPos) const
{
    if (viewportPos.y() < 0)
        return -1;
    const int index = (viewportPos.y() + verticalScrollBar()->value()) / kRowHeight;
    return index < m_viewState.rows.size() ? index : -1;
}

void ProjectExplorerTreePane::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor::fromRgba(OrvaneColors::baseSurface));
    const int offset = verticalScrollBar()->value();
    const int first = offset / kRowHeight;
    const int last = (offset + viewport()->height()) / kRowHeight;
    const auto &selected = m_fileSelection.selectedPath();
    for (int i = first; i <= last && i < m_viewState.rows.size(); ++i) {
        const ProjectExplorerVisibleRow &row = m_viewState.rows[i];
        const QRect box(0, i * kRowHeight - offset, viewport()->width(), kRowHeight);
        if (row.isFile && selected && explorerPaneNormalPath(row.node.path) == *selected)
            painter.fillRect(box, QColor::fromRgba(OrvaneColors::hoverSurface));
        QString label = row.node.name;
        if (!row.isFile)
            label = (m_expandedPaths.contains(*row.folderKey) ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ")) +
                    label;
        painter.setPen(QColor::fromRgba(row.isFile ? OrvaneColors::text : OrvaneColors::mutedText));
        // Names come from the user's disk: drawn as plain text, elided.
        const QRect text = box.adjusted(kExplorerPaneLeftPad + row.depth * kExplorerPaneIndent, 0, -4, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(label, Qt::ElideRight, text.width()));
    }
}

void ProjectExplorerTreePane::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int index = rowIndexAt(event->position().toPoint());
    if (index < 0)
        return;
    const ProjectExplorerVisibleRow row = m_viewState.rows[index];
    if (row.isFile) {
        emit fileRowClicked(row.node.path);
        return;
    }
    toggleFolder(*row.folderKey);
}

void ProjectExplorerTreePane::updateScrollRange()
{
    const int content = kRowHeight * int(m_viewState.rows.size());
    const int viewportHeight = viewport()->height();
    verticalScrollBar()->setPageStep(viewportHeight);
    verticalScrollBar()->setSingleStep(kRowHeight);
    verticalScrollBar()->setRange(0, qMax(0, content - viewportHeight));
}

} // namespace orvane
