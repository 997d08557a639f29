#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// In this order; the toolbar's labels follow it. Nothing enters `paused`,
// but wherever a state is tested it counts as live.
enum class DebugSessionState { idle, starting, running, paused, stopped, failed };

// What copyWith changes; an absent field keeps the old value.
struct DebugSessionChanges {
    std::optional<DebugSessionState> state;
    std::optional<QString> previewUrl;
    std::optional<QString> deviceId;
    std::optional<QStringList> logLines;
    std::optional<QString> errorMessage;
    std::optional<QString> agentFixPrompt;
    bool clearPreviewUrl = false;
    bool clearError = false;
};

// The preview run as one immutable value: every change replaces it whole.
struct DebugSessionModel {
    static constexpr qsizetype maxLogLines = 200;

    DebugSessionState state = DebugSessionState::idle;
    std::optional<QString> previewUrl;
    std::optional<QString> deviceId;
    QStringList logLines;
    std::optional<QString> errorMessage;
    std::optional<QString> agentFixPrompt;

    DebugSessionModel copyWith(const DebugSessionChanges &changes) const;

    // Starting, running or paused.
    static bool isLive(DebugSessionState state);
    // "idle", "starting", ...
    static QString stateName(DebugSessionState state);
};

} // namespace orvane
