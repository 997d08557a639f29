#pragma once

#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/markup/ai_stream_activity_seal_helper.h"
#include "app/ai/markup/ai_stream_display_turn.h"
#include "app/ai/model/parsed_ai_chat_display.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// Everything a full parse of one reply needs, as plain values: it is copied
// to a background worker and never shared.
struct AiStreamDisplayParseRequest {
    QString content;
    AiFileContents existingFiles;
    AiFileContents fileBaselines;
    std::optional<QString> projectTypeId;
    // Diffs earlier parses of the same reply built; the worker extends its
    // own copy.
    AiFileDiffCache fileDiffCache;
    bool isStreaming = false;
    bool slimForHistory = false;
    // The live display when the parse was asked for: the worker merges its
    // parse with it too, so that taking the result on the UI loop merges
    // only what the live display changed since.
    std::optional<ParsedAiChatDisplay> shownDisplay;
};

struct AiStreamDisplayParseResult {
    ParsedAiChatDisplay display;
    // The request's entries plus those this parse added.
    AiFileDiffCache fileDiffCache;
    // The display merged with the request's shown display, when it had one.
    std::optional<AiStreamDisplayMergeDraft> mergeDraft;
};

// The worker entry: pure, uses nothing but its argument.
AiStreamDisplayParseResult parseAiChatDisplayForStream(const AiStreamDisplayParseRequest &request);

// Runs the entry on a background worker (forced, the payload being the
// content's length); inline where the process cannot start one.
QCoro::Task<AiStreamDisplayParseResult> runAiChatDisplayParseForStream(AiStreamDisplayParseRequest request);

// What the streaming refresh needs from its controller around one full parse.
struct AiStreamDisplayParseHooks {
    // The turn is in an internal phase (its results are not shown).
    std::function<bool()> isInternalPhase;
    // Applies the orchestration status steps to an accepted display.
    std::function<ParsedAiChatDisplay(const ParsedAiChatDisplay &)> applyOrchestrationSteps;
    // Sees the raw parse of an accepted result, after the merged display is
    // stored and before it is published.
    std::function<void(const ParsedAiChatDisplay &)> accepted;
    // Hands a display whose fingerprint changed to the view.
    std::function<void(const ParsedAiChatDisplay &)> publish;
    // Runs a refresh that was asked for while this parse ran.
    std::function<void()> runQueuedRefresh;
    // The parse itself; the background runner unless a test replaces it.
    std::function<QCoro::Task<AiStreamDisplayParseResult>(AiStreamDisplayParseRequest)> parse;
};

// One full parse of the streaming reply with its sequencing: at most one in
// flight per session, stale results (turn stopped, newer parse started,
// internal phase, session gone) dropped, a queued refresh run afterwards.
class AiStreamDisplayParseSequencer {
public:
    // Starts a parse unless one is in flight (then only marks a refresh as
    // queued). Never throws; the work continues without the caller.
    static void start(const std::shared_ptr<AiStreamDisplayTurn> &session, AiStreamDisplayParseRequest request,
                      AiStreamDisplayParseHooks hooks);

    // The request of the streaming profile for the session's current text.
    static AiStreamDisplayParseRequest streamingRequest(const AiStreamDisplayTurn &session,
                                                        const std::optional<QString> &projectTypeId,
                                                        const AiFileDiffCache &passedCache);

    // Takes a fresh parse of `parsedText` into the session: its file-diff
    // cache, its display merged with the live one (then `applyOrchestrationSteps`
    // when given) and the text it was built from. The replaced display is
    // let go of on a worker. Returns the stored display.
    static ParsedAiChatDisplay accept(
        AiStreamDisplayTurn &session, const AiStreamDisplayParseResult &result, const QString &parsedText,
        const std::function<ParsedAiChatDisplay(const ParsedAiChatDisplay &)> &applyOrchestrationSteps = {});

private:
    static QCoro::Task<void> run(std::weak_ptr<AiStreamDisplayTurn> weakSession, AiStreamDisplayParseRequest request,
                                 AiStreamDisplayParseHooks hooks, qint64 generation);
};

} // namespace orvane
