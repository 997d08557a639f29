#pragma once

#include "app/toolchain/toolchain_ide_port.h"

namespace orvane {

// The toolchain's view of the open project, the IDE session, the preview
// controller and the editor's analyzer.
class FeatureToolchainIdePort : public ToolchainIdePort {
public:
    std::optional<ToolchainOpenProject> openProject() override;
    std::optional<QString> ideProjectRoot() override;
    QStringList unsavedPaths() override;
    bool hasPendingDiskSaves() override;
    void setWrittenFileHook(std::function<void(const QString &)> hook) override;
    QCoro::Task<void> stopDebug() override;
    QCoro::Task<QList<CodeIssue>> analyzeSource(QString path, QString text) override;
};

} // namespace orvane
