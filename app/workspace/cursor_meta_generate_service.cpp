/*
 * Runs one agent turn to its end and folds its event stream into a single text with the usage
 * seen. generate() checks its input, arms a timer, starts the turn and then suspends on a shared
 * MetaGenerateState. The stream's callbacks and the timer all report to that state, and whichever
 * settles it first resumes generate(), which stops the others and builds the result.
 */
#include "app/workspace/cursor_meta_generate_service.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"

#include <coroutine>

namespace orvane {

namespace {

// One generation's outcome: the first completion or failure wins.
struct MetaGenerateState {
    QString buffer;
    std::optional<AiCursorUsage> usage;
    QString runId;
    bool settled = false;
    bool timedOut = false;
    std::optional<QString> failure;
    // Holds one handle, so only one coroutine may wait on a state. It stays null when the outcome
    // is known before generate() gets to suspend.
    std::coroutine_handle<> waiter;

    void settle(std::optional<QString> error = std::nullopt)
    {
        if (settled)
            return;
        // The outcome is stored before the resume, because the rest of generate() runs inside that
        // call and reads it.
        settled = true;
        failure = std::move(error);
        if (auto w = std::exchange(waiter, nullptr))
            w.resume();
    }
};

struct MetaGenerateAwaiter {
    std::shared_ptr<MetaGenerateState> state;
    // A turn can finish while listen() is still running; then nobody would resume the waiter
    // later, so it must not suspend.
    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    void await_resume() const noexcept {}
};

std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// An empty function selects the shared CursorAgentService; passing both lets a caller run
// generate() without that service.
CursorMetaGenerateService::CursorMetaGenerateService(TurnStarter start, RunCanceller cancel)
    : m_start(start ? std::move(start)
                    : TurnStarter([](CursorTurnRequest request) {
                          return CursorAgentService::instance().sendTurn(std::move(request));
                      })),
      m_cancel(cancel ? std::move(cancel)
                      : RunCanceller([](QString runId) { return CursorAgentService::instance().cancelRun(runId); }))
{
}

CursorMetaGenerateService &CursorMetaGenerateService::instance()
{
    static CursorMetaGenerateService service;
    return service;
}

QCoro::Task<CursorMetaGenerateResult> CursorMetaGenerateService::generate(
    QString mode, QString modelId, QString projectRoot, QString instructions,
    std::optional<AiCursorTurnModelParams> modelParams, QString userMessage, std::optional<QString> apiKey,
    std::optional<QList<CursorSendImage>> images, std::optional<QString> runToken, qint64 timeLimitMs)
{
    const QString root = projectRoot.trimmed();
    const QString model = modelId.trimmed();
    if (root.isEmpty() || model.isEmpty())
        co_return CursorMetaGenerateResult{};
    const auto key = trimmedNonEmpty(apiKey);
    const auto token = trimmedNonEmpty(runToken);
    // Either credential is enough, and one made only of spaces counts as absent.
    if (!key && !token) {
        log(QStringLiteral("CursorMetaGenerateService.generate: missing_run_token"));
        co_return CursorMetaGenerateResult{};
    }
    const QString trimmedInstructions = instructions.trimmed();
    CursorTurnRequest request;
    // Instructions "Be brief" and message "Hi" give "Be brief", a line with "---" and "Hi", parted
    // by blank lines; without instructions the message goes alone.
    request.message = trimmedInstructions.isEmpty()
                          ? userMessage.trimmed()
                          : trimmedInstructions + QStringLiteral("\n\n---\n\n") + userMessage.trimmed();
    request.mode = mode;
    request.model = model;
    request.projectRoot = root;
    request.modelParams = modelParams;
    request.images = images;
    request.apiKey = key;
    request.runToken = token;
    request.orvaneTools = false;

    auto state = std::make_shared<MetaGenerateState>();
    // Whole seconds for the log: 45000 ms reads "45s", and 1500 ms reads "1s".
    const QString timeoutText = QStringLiteral("Cursor meta generate exceeded %1s").arg(timeLimitMs / 1000);
    TimerHandle timer = Clock::instance().singleShot(timeLimitMs, [state, timeoutText] {
        if (state->settled)
            return;
        // Set before settle(), which resumes generate() at once, and generate() uses this flag to
        // decide whether to cancel the run.
        state->timedOut = true;
        state->settle(timeoutText);
    });
    // Declared outside the try block, so it is still there to cancel after the wait, even if
    // starting the turn threw.
    Subscription subscription;
    try {
        CursorEventStream stream = m_start(request);
        subscription = stream.listen(
            [state](const CursorStreamEvent &event) {
                if (state->settled)
                    return;
                // Read before the switch, since usage may come with an event of whatever kind; the
                // latest one replaces the earlier.
                if (event.usage)
                    state->usage = event.usage;
                switch (event.kind) {
                case CursorStreamEventKind::run:
                    if (const auto id = trimmedNonEmpty(event.runId))
                        state->runId = *id;
                    break;
                case CursorStreamEventKind::message:
                    // Only the assistant's own text is collected; thinking, tool calls and other
                    // message types add nothing.
                    if (event.messageType == QLatin1String("assistant") && !event.text.value_or(QString()).isEmpty())
                        state->buffer += *event.text;
                    break;
                case CursorStreamEventKind::agent:
                    break;
                case CursorStreamEventKind::done:
                    // The final result is a fallback for a turn that streamed no text. After the
                    // pieces "Fix " and "login" the buffer holds "Fix login" and the result is
                    // ignored, so the answer is not doubled.
                    if (state->buffer.isEmpty()) {
                        if (const auto result = trimmedNonEmpty(event.result))
                            state->buffer = *result;
                    }
                    state->settle();
                    break;
                case CursorStreamEventKind::error: {
                    const auto message = trimmedNonEmpty(event.errorMessage);
                    log(QStringLiteral("CursorMetaGenerateService.generate failed: ") +
                        message.value_or(QStringLiteral("unknown error")));
                    state->settle(message.value_or(QStringLiteral("meta generate failed")));
                    break;
                }
                }
            },
            [state](std::exception_ptr error) {
                if (state->settled)
                    return;
                const QString text = errorText(error);
                log(QStringLiteral("CursorMetaGenerateService.generate stream error: ") + text);
                state->settle(text);
            },
            [state] { state->settle(); });
    } catch (...) {
        // A failed start becomes an ordinary failure: the state is settled, so the await below
        // passes straight through.
        state->settle(errorText(std::current_exception()));
    }
    MetaGenerateAwaiter awaiter{state};
    co_await awaiter;
    timer.cancel();
    subscription.cancel();
    // After a timeout the run may still be going on the other side, so it is cancelled by id,
    // without waiting for the answer. The canceller and id are passed as parameters because a
    // coroutine copies those into its frame, while the captures of this temporary lambda would be
    // gone after the first suspension.
    if (state->timedOut && !state->runId.isEmpty())
        spawn([](RunCanceller cancel, QString runId) -> QCoro::Task<void> { co_await cancel(runId); }(m_cancel, state->runId),
              QStringLiteral("CursorMetaGenerateService.cancelRun"));
    std::optional<AiVertexUsage> usage;
    if (state->usage)
        usage = state->usage->toVertexUsage();
    if (state->failure) {
        log(QStringLiteral("CursorMetaGenerateService.generate failed: ") + *state->failure);
        // Partial text is dropped on failure, but the usage is still reported.
        co_return CursorMetaGenerateResult{std::nullopt, usage};
    }
    co_return CursorMetaGenerateResult{trimmedNonEmpty(state->buffer), usage};
}

} // namespace orvane
