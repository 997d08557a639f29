#pragma once

#include "app/ai/composer/ai_chat_video_keyframe_helper.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// Cuts JPEG stills out of a message's video attachments with the system's
// ffprobe and ffmpeg, evenly across each clip, for an agent that reads
// pictures but no video. Each clip is copied into a private temporary folder
// that is removed again on every path; the tools only ever get argument lists.
class AiChatVideoKeyframeExtractor final : public AiChatVideoKeyframeHelper {
public:
    struct Limits {
        qint64 probeTimeoutMs = 30'000;
        qint64 frameTimeoutMs = 45'000;
        // One frame's output beyond this is no JPEG still: the run is killed.
        qint64 maxFrameBytes = 32LL * 1024 * 1024;
        int framesPerVideo = framesPerVideoSetting();
        int framesInAll = framesInAllSetting();
    };
    using ToolLookup = std::function<std::optional<QString>()>;
    struct Tools {
        ToolLookup ffprobe;
        ToolLookup ffmpeg;
        // The tools on the toolchain's augmented search path.
        static Tools onSearchPath();
    };
    static inline const QString tempFolderPrefix = QStringLiteral("orvane_video_probe_");

    // The configured limits and the tools on the search path.
    AiChatVideoKeyframeExtractor();
    AiChatVideoKeyframeExtractor(Limits limits, Tools tools);

    QCoro::Task<AiChatVideoKeyframeResult> extractForAttachments(QList<MessageAttachmentModel> attachments,
                                                                 StepCallback onStep, ByteLoader loadBytes) override;

    // Extraction runs for every message with videos, whatever the opt-in.
    static bool shouldExtract(bool optIn);
    static QList<double> computeSampleTimestamps(int count, double durationSec);
    static QStringList probeArguments(const QString &clipPath);
    static QStringList frameArguments(const QString &clipPath, double timeSec);
    // The clip's file name inside its temporary folder.
    static QString _safeTempName(const QString &videoName);

    static int framesPerVideoSetting();
    static int framesInAllSetting();

private:
    QCoro::Task<double> _probeDurationSec(QMap<QString, QString> environment, QString ffprobe, QString clipPath) const;
    QCoro::Task<std::optional<QByteArray>> _extractJpegFrame(QMap<QString, QString> environment, QString ffmpeg,
                                                             QString clipPath, double timeSec) const;
    QCoro::Task<QList<QByteArray>> _extractFromBytes(QByteArray bytes, QMap<QString, QString> environment,
                                                     QString ffprobe, QString ffmpeg, QString videoName, int count,
                                                     StepCallback onStep) const;

    Limits m_limits;
    Tools m_tools;
};

} // namespace orvane
