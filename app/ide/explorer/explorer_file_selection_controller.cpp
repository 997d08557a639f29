/*
 * Keeps the selected path and a map from path to row, both with forward slashes, so that
 * setSelected() can update just the rows concerned.
 */
#include "app/ide/explorer/explorer_file_selection_controller.h"

#include "app/ide/explorer/explorer_file_row_state.h"

namespace orvane {

// Only backslashes change: lib\a.dart becomes lib/a.dart, with case and the rest kept.
std::optional<QString> ExplorerFileSelectionController::normalise(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    QString normal = *path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normal;
}

ExplorerFileSelectionController::ExplorerFileSelectionController(const std::optional<QString> &initial)
    : m_selectedPath(normalise(initial))
{
}

void ExplorerFileSelectionController::setSelected(const std::optional<QString> &path)
{
    const auto next = normalise(path);
    if (next == m_selectedPath)
        return;
    const auto old = m_selectedPath;
    // Stored first, so a slot on selectedChanged already sees the new path.
    m_selectedPath = next;
    if (old) {
        // A path with no registered row, or whose row was destroyed, gives null and is skipped.
        if (auto row = m_rowStates.value(*old))
            row->applySelected(false);
    }
    if (next) {
        if (auto row = m_rowStates.value(*next))
            row->applySelected(true);
    }
}

void ExplorerFileSelectionController::registerRow(const QString &path, ExplorerFileRowState *row)
{
    const QString key = *normalise(path);
    m_rowStates.insert(key, row);
    if (row)
        row->applySelected(m_selectedPath == key);
}

void ExplorerFileSelectionController::unregisterRow(const QString &path, ExplorerFileRowState *row)
{
    const QString key = *normalise(path);
    // Another row may have registered under this path since; it must stay.
    if (m_rowStates.value(key) == row)
        m_rowStates.remove(key);
}

} // namespace orvane
