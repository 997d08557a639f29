#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

enum class AiChatVideoReadPhase { reading, sampling, watching };

// One progress step of reading the key frames of an attached video.
struct AiChatVideoReadStep {
    QString name;
    AiChatVideoReadPhase phase = AiChatVideoReadPhase::reading;
    qint64 frameIndex = 0;
    qint64 frameCount = 0;
    friend bool operator==(const AiChatVideoReadStep &, const AiChatVideoReadStep &) = default;
};

// Writes the video-read lines and block into the streaming reply and reads
// them back into work-log entries.
class AiChatVideoReadHelper {
public:
    static const QString &marker();

    static QString activityLine(const AiChatVideoReadStep &step);
    // One sampling line per video, updated in place; other lines once each.
    static QStringList upsertLine(const QStringList &lines, const QString &line);
    static std::optional<QString> activityFenceFromLines(const QStringList &lines);
    static QString upsertSynthesizedFence(const QString &text, const QString &fence);
    static QString userLabel(const AiChatVideoReadStep &step);
    static std::optional<AiExploreActivity> activityFromLine(const QString &line);
};

} // namespace orvane
