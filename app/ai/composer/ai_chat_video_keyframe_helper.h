#pragma once

#include "app/ai/markup/ai_chat_video_read_helper.h"
#include "app/remote/message_attachment_model.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// One sampled frame, as the agent's vision input takes it.
struct AiChatVideoKeyframe {
    QString base64Data;
    QString mimeType = QStringLiteral("image/jpeg");
    // The attachment the frame was taken from.
    QString fileName;

    friend bool operator==(const AiChatVideoKeyframe &, const AiChatVideoKeyframe &) = default;
};

// What a send tells the agent about its videos: the frames, whether the
// video tools were missing, and how many frames each video gave.
struct AiChatVideoKeyframeResult {
    QList<AiChatVideoKeyframe> frames;
    bool frameToolsMissing = false;
    QHash<QString, int> frameCounts;
};

// Samples key frames of a prompt's attached videos with the local video
// tools, so the agent sees what a video shows. The tools belong to the
// toolchain; until it supplies a sampler the default says they are missing,
// and the agent is told to use the staged files instead.
class AiChatVideoKeyframeHelper {
public:
    using StepCallback = std::function<void(const AiChatVideoReadStep &)>;
    using ByteLoader = std::function<QCoro::Task<std::optional<QByteArray>>(const MessageAttachmentModel &)>;

    static constexpr int framesPerVideo = 4;
    static constexpr int framesInAll = 8;

    virtual ~AiChatVideoKeyframeHelper() = default;

    virtual QCoro::Task<AiChatVideoKeyframeResult> extractForAttachments(QList<MessageAttachmentModel> attachments,
                                                                         StepCallback onStep, ByteLoader loadBytes) = 0;

    // The sampler used when no other is given: it finds no video tools.
    static std::shared_ptr<AiChatVideoKeyframeHelper> withoutVideoTools();
    // The sampler sends use: the one the shell installs at start-up, or
    // `withoutVideoTools` before that.
    static std::shared_ptr<AiChatVideoKeyframeHelper> installed();
    static void install(std::shared_ptr<AiChatVideoKeyframeHelper> helper);
    static bool isInstalled();
};

} // namespace orvane
