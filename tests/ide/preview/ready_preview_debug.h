#pragma once

#include "app/ide/controller_debug.h"

#include "tests/fixtures/fake_workspace_gateway.h"

#include <QStringList>

#include <memory>

namespace orvane::test {

// The preview run's sources for project p1 at "cloud://p1" over the fake
// gateway; the browser takes every address it is given unless told not to.
class FakeDebugSources final : public ControllerDebugSources {
public:
    explicit FakeDebugSources(FakeWorkspaceGateway &fake) : m_gateway(fake.client) {}

    WorkspaceGatewayClient &gateway() const override { return m_gateway; }
    QString openProjectId() const override { return projectId; }
    std::optional<QString> ideProjectRoot() const override { return root; }
    std::optional<QString> selectedChatId() const override { return chatId; }
    bool openInBrowser(const QUrl &url) override
    {
        opened.append(url.toString());
        return browserTakes;
    }

    QString projectId = QStringLiteral("p1");
    std::optional<QString> root = QStringLiteral("cloud://p1");
    std::optional<QString> chatId;
    bool browserTakes = true;
    QStringList opened;

private:
    WorkspaceGatewayClient &m_gateway;
};

// A preview run over those sources: builds start as "b1", are ready at once
// at "https://p1.orvane.site/", and cancels succeed.
inline std::unique_ptr<ControllerDebug> readyPreviewDebug(FakeWorkspaceGateway &gateway,
                                                          std::shared_ptr<FakeDebugSources> sources = nullptr)
{
    if (!sources)
        sources = std::make_shared<FakeDebugSources>(gateway);
    auto debug = std::make_unique<ControllerDebug>(std::move(sources));
    gateway.respond("POST", "/v1/build-web", 200, Json{{"buildId", "b1"}});
    gateway.respond("POST", "/v1/build-web/cancel", 200, Json{{"ok", true}});
    gateway.respond("GET", "/v1/build-web", 200, Json{{"status", "ready"}, {"previewUrl", "https://p1.orvane.site/"}});
    return debug;
}

} // namespace orvane::test
