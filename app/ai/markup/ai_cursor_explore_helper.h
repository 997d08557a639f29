#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The exploration block the agent's reads and searches are listed in: one
// per reply, rewritten in place where it first appeared.
class AiCursorExploreHelper {
public:
    static const QString &marker();
    // None for no lines.
    static std::optional<QString> activityFenceFromLines(const QStringList &lines);
    static QString upsertSynthesizedFence(const QString &text, const QString &block);
};

} // namespace orvane
