#pragma once

#include "app/ide/session/ide_version_history_link.h"

namespace orvane {

// The session's link over the program's project, version-history and
// assistant controllers, read from the container on each call so that
// wiring builds none of them early.
class IdeAppVersionHistoryLink : public IdeVersionHistoryLink {
public:
    bool hasSelectedProject() const override;
    bool isApplyingGitWrite() const override;
    void noteLocalEdits() override;
    void expectGitDirtyCatchUp() override;
    void noteRestoredClean() override;
    void scheduleRefresh() override;
    bool hasPendingVisibleProjectTurnWork() const override;
};

} // namespace orvane
