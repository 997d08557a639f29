#pragma once

#include "app/core/ordered_json.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Joins the Firebase tools' sign-in to the user's integration identities.
class FirebaseIntegrationAdapter {
public:
    // The signed-in user's id, trimmed; none without one.
    static std::optional<QString> currentOrvaneUid();
    // The tools' stored sign-in becomes the user's active Google identity and
    // is stamped on the open project's Firebase binding. Catches nothing.
    static QCoro::Task<void> persistLoginToVault();
    static QCoro::Task<void> clearGoogleIdentities(QString userId);

    // The Firebase MCP server of a linked project: the pinned Firebase tools
    // through npx, pointed at the project folder and the project id.
    static std::optional<Json> buildMcpServerConfigStub(const QString &firebaseProjectId, const QString &projectRoot);
    // {"command", "args", "env": {"FIREBASE_PROJECT"}}; none for an empty
    // vector, a blank command or a blank project id.
    static std::optional<Json> mcpStdioPayload(const QStringList &argv, const QString &firebaseProjectId);
    // The absolute form of the trimmed root; "" for a blank one.
    static QString mcpWorkingDirectory(const QString &projectRoot);
};

} // namespace orvane
