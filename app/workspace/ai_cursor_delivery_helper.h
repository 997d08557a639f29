#pragma once

#include <QString>

namespace orvane {

// Agent and transport failures to support codes, user sentences and the
// decisions that depend on their class.
class AiCursorDeliveryHelper {
public:
    static int supportCodeFor(const QString &errorText);
    static QString userMessageForCode(int code);
    static QString userMessageFor(const QString &errorText);
    static bool isOutOfSpecs(const QString &text);
    static bool isAgentProcessDeath(const QString &text);
    static bool isCapacityRefusal(const QString &text);
    static bool _isGrpcPayloadTooLarge(const QString &lowered);
    static bool isStreamLegTransportFailure(const QString &text);
    static bool shouldSurfaceTransportComposerError(const QString &errorText, bool recapLanded);
    static bool isRecoverableInChat(const QString &errorText);
    static bool isBlockingProviderError(const QString &errorText);
    static bool shouldKeepExistingComposerError(const QString &shownError, const QString &newError);
    static bool shouldShowComposerSnackBar(const QString &errorText);
    static void logInternalError(const QString &errorText);
    // "429" on its own: no letter or digit on either side.
    static bool mentionsStatus429(const QString &lowered);
};

// Whether an assistant text is an error rather than a reply.
class AiDeliveryErrorHelper {
public:
    static bool isDeliveryErrorText(const QString &text);
    static bool looksLikeGatewayErrorPayload(const QString &text);
    static bool looksLikeBareHttpErrorPhrase(const QString &text);
};

// Rules of failed turns and the two limits of a turn's start.
class AiCursorTurnFailureHelper {
public:
    struct TurnFacts {
        QString runId;
        bool sawToolCall = false;
        bool sawThinking = false;
        qint64 outputTokens = 0;
        int billedRunIds = 0;
        bool billedWithoutRunId = false;
        int workingShellCommands = 0;
        qint64 billedTokens = 0;
    };

    static bool startedProviderRun(const TurnFacts &facts);
    static bool shouldSealInFlightStream(bool started, const QString &streamedText);
    static constexpr qint64 apiKeyValidationTimeoutMs() { return 110000; }
    static constexpr qint64 startAttachTimeoutMs() { return 510000; }
};

} // namespace orvane
