#pragma once

#include <QList>
#include <QString>

namespace orvane {

enum class IntegrationToolPolicyEffect { deny };

// A tool of an integration's MCP server that the agent must not call, and why.
struct IntegrationToolPolicyRule {
    QString toolName;
    IntegrationToolPolicyEffect effect = IntegrationToolPolicyEffect::deny;
    QString reason;
};

// One entry of the catalogue of outside services a project can connect to.
struct IntegrationEntryModel {
    QString providerId;
    QString title;
    QString mcpServerId;
    int toolCount = 0;
    QList<IntegrationToolPolicyRule> toolPolicy;
};

class IntegrationRegistryHelper {
public:
    // Google (Firebase), then Figma; a new list each call.
    static QList<IntegrationEntryModel> all();
    // Every entry of the catalogue.
    static QList<IntegrationEntryModel> activeEntries();
};

} // namespace orvane
