#pragma once

#include "app/ide/controller_debug.h"

#include "tests/fixtures/fake_workspace_gateway.h"

#include <memory>

namespace orvane::test {

// A preview run over the fake gateway for project p1 at "cloud://p1", unless
// the sources say otherwise: builds start as "b1", are ready at once at
// "https://p1.orvane.site/", and cancels succeed.
inline std::unique_ptr<ControllerDebug> readyPreviewDebug(FakeWorkspaceGateway &gateway,
                                                          ControllerDebugSources sources = {})
{
    sources.gateway = &gateway.client;
    if (!sources.openProjectId)
        sources.openProjectId = [] { return QStringLiteral("p1"); };
    if (!sources.ideProjectRoot)
        sources.ideProjectRoot = [] { return std::optional<QString>(QStringLiteral("cloud://p1")); };
    auto debug = std::make_unique<ControllerDebug>(sources);
    gateway.respond("POST", "/v1/build-web", 200, Json{{"buildId", "b1"}});
    gateway.respond("POST", "/v1/build-web/cancel", 200, Json{{"ok", true}});
    gateway.respond("GET", "/v1/build-web", 200, Json{{"status", "ready"}, {"previewUrl", "https://p1.orvane.site/"}});
    return debug;
}

} // namespace orvane::test
