#pragma once

#include "app/firebase/integrations/figma_sign_in.h"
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

// No Figma client is configured on this installation: the sign-in fails with
// a sentence that says so.
class StandInFigmaSignIn : public FigmaSignIn {
public:
    static inline const QString notConfiguredMessage =
        QStringLiteral("Figma sign-in is not configured on this installation.");
    QCoro::Task<std::optional<Json>> authorize() override;
};

} // namespace orvane
