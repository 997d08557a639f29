#pragma once

#include "app/ide/preview/controller_debug_sources.h"

namespace orvane {

// The preview run's sources as the program holds them. The controllers are
// read when the run asks, not when the preview controller is made: the
// container makes it on first read, and making it must not build the
// assistant or the IDE session before they are wanted.
class AppControllerDebugSources final : public ControllerDebugSources {
public:
    QString openProjectId() const override;
    std::optional<QString> ideProjectRoot() const override;
    std::optional<QString> selectedChatId() const override;
    bool openInBrowser(const QUrl &url) override;
};

} // namespace orvane
