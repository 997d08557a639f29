#pragma once

#include "app/project/files/project_explorer_target.h"

#include <QString>

#include <optional>

namespace orvane {

// The explorer's own copy/cut holder: one per process, in memory only, not
// bound to a project (a paste after a switch applies the held relative path
// to the new root). Only a paste touches files.
class ProjectExplorerClipboard {
public:
    static ProjectExplorerClipboard &instance();

    void copy(ProjectExplorerTargetKind kind, const QString &path);
    void cut(ProjectExplorerTargetKind kind, const QString &path);
    void clear();
    bool hasContent() const { return m_path && !m_path->isEmpty(); }

    const std::optional<QString> &path() const { return m_path; }
    const std::optional<ProjectExplorerTargetKind> &kind() const { return m_kind; }
    bool isCut() const { return m_isCut; }

private:
    std::optional<QString> m_path;
    std::optional<ProjectExplorerTargetKind> m_kind;
    bool m_isCut = false;
};

} // namespace orvane
