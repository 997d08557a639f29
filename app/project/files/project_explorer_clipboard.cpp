/*
 * Keeps one path with its kind and a cut flag; copy and cut replace all three together, so no part
 * of an earlier entry survives, and clear returns to the initial state.
 */
#include "app/project/files/project_explorer_clipboard.h"

namespace orvane {

ProjectExplorerClipboard &ProjectExplorerClipboard::instance()
{
    static ProjectExplorerClipboard clipboard;
    return clipboard;
}

void ProjectExplorerClipboard::copy(ProjectExplorerTargetKind kind, const QString &path)
{
    m_kind = kind;
    m_path = path;
    m_isCut = false;
}

void ProjectExplorerClipboard::cut(ProjectExplorerTargetKind kind, const QString &path)
{
    m_kind = kind;
    m_path = path;
    m_isCut = true;
}

void ProjectExplorerClipboard::clear()
{
    m_kind.reset();
    m_path.reset();
    m_isCut = false;
}

} // namespace orvane
