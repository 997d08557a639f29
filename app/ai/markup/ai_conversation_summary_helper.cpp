/*
 * Condenses older chat messages into a running summary, preferring a model call and falling back
 * to a local digest. summarizeIncrementally formats a transcript, sends it with the existing
 * summary to the installed call and caps the answer; a blank or failed answer leads to
 * compactDeterministic over the same messages. Either way the result carries the id of the last
 * message, which tells the caller how far the summary reaches. Message text enters both paths
 * through contentFor, so assistant replies are sanitized in the same way.
 */
#include "app/ai/markup/ai_conversation_summary_helper.h"

#include "app/ai/markup/conversation_history_sanitizer.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/core/log.h"

namespace orvane {
namespace {

QString summaryRoleName(const MessageModel &message)
{
    return message.role == MessageRole::assistant ? QStringLiteral("Assistant") : QStringLiteral("User");
}

} // namespace

AiConversationSummaryHelper &AiConversationSummaryHelper::instance()
{
    // The shared helper starts with an empty model call, so until setMetaGenerate installs one,
    // its summaries come from the deterministic path.
    static AiConversationSummaryHelper helper([](const QString &reply) { return ConversationHistorySanitizer::forContext(reply); },
                                              {});
    return helper;
}

void AiConversationSummaryHelper::setMetaGenerate(MetaGenerate generate)
{
    instance().m_generate = std::move(generate);
}

bool AiConversationSummaryHelper::hasMetaGenerate() { return bool(instance().m_generate); }

AiConversationSummaryHelper::AiConversationSummaryHelper(HistorySanitizer sanitizer, MetaGenerate generate)
    : m_sanitizer(std::move(sanitizer)), m_generate(std::move(generate))
{
}

QString AiConversationSummaryHelper::systemPrompt()
{
    return QStringLiteral(
        "You are Orvane Vivodur's conversation compactor. Output ONLY plain prose (no markdown fences).\n"
        "\n"
        "Summarize earlier chat turns for an AI coding agent. Preserve:\n"
        "- user goals, decisions, and constraints (\"don't use X\", \"pick option 2\")\n"
        "- file paths, symbols, and feature names that matter\n"
        "- open questions or todos still unresolved\n"
        "- what was already implemented vs still pending\n"
        "\n"
        "Be dense and factual. Do not invent details. Skip greetings and filler.\n"
        "If an existing summary is provided, merge new turns into it — do not repeat verbatim.\n");
}

QString AiConversationSummaryHelper::_cap(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // One unit is reserved for the ellipsis: with a limit of 400, at most 399 units of text are
    // kept and the result stays within the limit.
    return withoutTrailingSpace(safeLeft(text, limit - 1)) + QStringLiteral("…");
}

QString AiConversationSummaryHelper::contentFor(const MessageModel &message) const
{
    // The sanitizer may be empty, and calling an empty std::function throws, hence the test before
    // the call.
    if (message.role == MessageRole::assistant)
        return (m_sanitizer ? m_sanitizer(message.content) : message.content).trimmed();
    return message.content.trimmed();
}

QString AiConversationSummaryHelper::_formatTranscript(const QList<MessageModel> &messages) const
{
    QString transcript;
    for (const MessageModel &message : messages) {
        const QString content = contentFor(message);
        // A message can become blank through sanitizing; skipping it here avoids a role heading
        // with nothing under it.
        if (content.isEmpty())
            continue;
        transcript += summaryRoleName(message) + QStringLiteral(":\n") + content + QStringLiteral("\n\n");
    }
    return transcript.trimmed();
}

AiConversationSummaryResult AiConversationSummaryHelper::compactDeterministic(const QString &existingSummary,
                                                                              const QList<MessageModel> &messages) const
{
    QStringList lines;
    const QString existing = existingSummary.trimmed();
    if (!existing.isEmpty())
        lines << existing;
    for (const MessageModel &message : messages) {
        const QString content = contentFor(message);
        if (content.isEmpty())
            continue;
        // Each message is capped by itself, so one long reply cannot fill the digest. The second
        // cap below keeps the start of the joined text, where the existing summary stands.
        lines << QStringLiteral("- ") + summaryRoleName(message) + QStringLiteral(": ") + _cap(content, kMessageLimit);
    }
    AiConversationSummaryResult result;
    result.summary = _cap(lines.join(QLatin1Char('\n')).trimmed(), kSummaryLimit);
    // The id is that of the last message even if its content was blank and gave no line, so it
    // counts as folded in.
    result.throughMessageId = messages.isEmpty() ? QString() : messages.last().uid;
    return result;
}

// The parameters are taken by value because the coroutine can suspend at co_await; references to
// the caller's objects might no longer be valid when it resumes.
QCoro::Task<std::optional<AiConversationSummaryResult>> AiConversationSummaryHelper::summarizeIncrementally(
    QString existingSummary, QList<MessageModel> messages, QString modelId, QString workspaceFolder,
    std::optional<AiCursorTurnModelParams> modelParams, AiMetaCallCredentials credentials)
{
    if (messages.isEmpty())
        co_return std::nullopt;
    // Tested after sanitizing, so a list whose messages are all blank also counts as nothing to
    // fold.
    const QString transcript = _formatTranscript(messages);
    if (transcript.isEmpty())
        co_return std::nullopt;

    QString userMessage;
    const QString existing = existingSummary.trimmed();
    if (!existing.isEmpty())
        userMessage += QStringLiteral("## Existing summary\n") + existing + QStringLiteral("\n\n");
    userMessage += QStringLiteral("## New turns to fold in\n") + transcript;

    AiConversationSummaryMetaCall call;
    call.mode = QStringLiteral("ask");
    call.modelId = modelId;
    call.projectRoot = workspaceFolder;
    call.instructions = systemPrompt();
    call.modelParams = modelParams;
    call.userMessage = userMessage.trimmed();
    call.credentials = std::move(credentials);
    call.timeLimitMs = kCallTimeLimitMs;

    AiConversationSummaryMetaAnswer answer;
    if (m_generate) {
        try {
            // Creating the task and awaiting it both happen inside the try, so a throw from either
            // one ends in the fallback.
            QCoro::Task<AiConversationSummaryMetaAnswer> generating = m_generate(std::move(call));
            answer = co_await std::move(generating);
        } catch (...) {
            // The meta call never fails by contract; a stray error counts as no answer.
            answer = AiConversationSummaryMetaAnswer{};
        }
    }

    // A missing text and one of white space alone are treated alike: both count as no answer.
    const QString text = answer.text ? answer.text->trimmed() : QString();
    if (!text.isEmpty()) {
        AiConversationSummaryResult result{_cap(text, kSummaryLimit), messages.last().uid, answer.usage};
        co_return result;
    }
    log(QStringLiteral("AiConversationSummaryHelper: LLM summary empty — using deterministic fallback"));
    AiConversationSummaryResult fallback = compactDeterministic(existingSummary, messages);
    // A call may report usage without giving text; passing it on keeps that usage from being lost.
    fallback.usage = answer.usage;
    co_return fallback;
}

} // namespace orvane
