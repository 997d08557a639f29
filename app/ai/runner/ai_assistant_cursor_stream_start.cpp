/*
 * Helpers for the start of a run: they find the latest prompt and its request body, estimate the
 * skill context's tokens and choose the first status label. A turn whose reference lookup needs
 * clarification can be answered here with the question itself.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/markup/conversation_context_helper.h"

#include <cmath>

namespace orvane {
namespace {

const QString &startUserRequestHeading()
{
    static const QString heading = QStringLiteral("## User request");
    return heading;
}

// Past this length the skill context is priced by its size alone.
constexpr qsizetype kStartSkillContextEstimatorLimit = 4000;
constexpr double kStartSkillContextCharsPerToken = 3.5;

} // namespace

qsizetype AiAssistantCursorStream::_latestUserPromptIndex(const QList<AiChatContent> &contents)
{
    // An attachment-only or emptied last entry leaves the prompt with the
    // entry before it.
    for (qsizetype i = contents.size() - 1; i >= 0; --i) {
        if (!contents.at(i).text().trimmed().isEmpty())
            return i;
    }
    return -1;
}

QString AiAssistantCursorStream::_extractLatestUserPrompt(const QList<AiChatContent> &contents)
{
    const qsizetype at = _latestUserPromptIndex(contents);
    return at < 0 ? QString() : contents.at(at).text().trimmed();
}

QString AiAssistantCursorStream::_extractUserRequestBody(const QString &prompt)
{
    const qsizetype at = prompt.indexOf(startUserRequestHeading());
    if (at < 0)
        return prompt.trimmed();
    // Cuts at the first heading, so "## User request\nFix it" gives "Fix it", and a repeated
    // heading further down stays in the body.
    return prompt.mid(at + startUserRequestHeading().size()).trimmed();
}

qint64 AiAssistantCursorStream::_skillPromptTokensForContext(const QString &skillContext)
{
    // The limit itself still goes to the estimator: 4000 characters are estimated, while 7000
    // become 7000 / 3.5 = 2000 tokens.
    if (skillContext.size() > kStartSkillContextEstimatorLimit)
        return std::llround(static_cast<double>(skillContext.size()) / kStartSkillContextCharsPerToken);
    return ConversationContextHelper::instance().estimateTokens(skillContext);
}

QString AiAssistantCursorStream::_runStartPhaseForTurn(const AiActiveTurnSession &turn)
{
    // Without a plan the turn is no question, and a missing mode counts as agent, so a turn with
    // neither shows the executing label.
    const bool question = turn.activeTurnPlan && turn.activeTurnPlan->intent == AiTurnIntent::question;
    if (question || turn.effectiveAgentModeForTurn.value_or(AiAgentMode::agent) == AiAgentMode::ask)
        return QStringLiteral("Thinking\u2026");
    return QStringLiteral("Executing\u2026");
}

bool AiAssistantCursorStream::_answerWithClarificationQuestion(const TurnScope &scope)
{
    TurnSession &turn = core()._turn(scope);
    if (!turn.record().activeReferenceLookup || !turn.record().activeReferenceLookup->needsClarification)
        return false;
    const QString question = turn.record().activeReferenceLookup->clarificationPrompt.value_or(QString()).trimmed();
    if (question.isEmpty())
        return false;
    // The question is appended as reply text before the leg is materialized, so that it is part of
    // it. True tells the caller that the turn has its answer; the false returns above leave the
    // turn unchanged.
    turn.apply(TurnTextAppended{question, TurnTextKind::reply, std::nullopt});
    turn.materializeWholeStreamingLegText();
    return true;
}

} // namespace orvane
