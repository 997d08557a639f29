#include "app/ai/activity/ai_cursor_verify_orchestrator.h"

#include "app/ai/model/ai_text_cut.h"

#include <QStringList>

namespace orvane {

int AiCursorVerifyOrchestrator::recentTurnCharCap(int contextTokenBudget)
{
    if (contextTokenBudget >= 128000)
        return 6000;
    if (contextTokenBudget >= 64000)
        return 4000;
    if (contextTokenBudget >= 32000)
        return 2400;
    return 1200;
}

QString AiCursorVerifyOrchestrator::buildUserTaskMessage(int contextTokenBudget, const QString &userMessage,
                                                         const AiCursorTaskSections &sections)
{
    const bool sticky = sections.stickyAgentFollowUp;
    QStringList lines;
    auto section = [&lines](std::initializer_list<QString> sectionLines) {
        for (const QString &line : sectionLines)
            lines.append(line);
        lines.append(QString());
    };

    if (const QString mode = sections.modeInstruction.trimmed(); !mode.isEmpty())
        section({QStringLiteral("## Orvane composer mode (binding)"), mode});
    if (const QString text = sections.orvanePrivateContext.trimmed(); !text.isEmpty() && !sticky)
        section({text});
    if (const QString text = sections.referenceLookupSection.trimmed(); !text.isEmpty())
        section({text});
    if (const QString text = sections.workingMemorySection.trimmed(); !text.isEmpty() && !sticky)
        section({text});
    if (const QString text = sections.harnessResumeSection.trimmed(); !text.isEmpty())
        section({text});
    if (const QString text = sections.conversationSummary.trimmed(); !text.isEmpty() && !sticky)
        section({QStringLiteral("## Conversation summary (earlier turns)"), text});
    if (const QString path = sections.conversationHistoryPath.trimmed(); !path.isEmpty() && !sticky) {
        section({QStringLiteral("## Recoverable conversation history"),
                 QStringLiteral("Earlier transcript in this project: `") + path +
                     QStringLiteral("` — Read or grep it if the summary is missing a detail.")});
    }
    if (const QString text = sections.ideTerminalSessionsSection.trimmed(); !text.isEmpty())
        section({text});
    if (!sticky) {
        const QString recent =
            formatRecentConversationSection(sections.recentTurns, recentTurnCharCap(contextTokenBudget));
        if (!recent.isEmpty())
            section({recent});
    }
    if (sections.answerOnly) {
        section({QStringLiteral("## Orvane answer-only turn"),
                 QStringLiteral("This is Answer mode — reply from the conversation above and the latest user "
                                "request. Do not edit project files."),
                 QStringLiteral("Write a clear, complete answer in full paragraphs. How/why/basics questions need "
                                "enough explanation that the user does not have to re-ask elsewhere. Never reply "
                                "with a chopped fragment or a vague one-liner when they asked to understand "
                                "something."),
                 QStringLiteral("Treat follow-ups (\"step 2\", \"that option\", \"can I choose…\") as continuations "
                                "of the prior assistant reply in this chat.")});
    } else if (!sticky && !sections.recentTurns.isEmpty()) {
        section({QStringLiteral("Read ## Recent conversation before acting. Follow-ups refer to that thread — do not "
                                "invent a different topic.")});
    }
    lines.append(QStringLiteral("## User request"));
    lines.append(userMessage.trimmed());
    return lines.join(QLatin1Char('\n')).trimmed();
}

QString AiCursorVerifyOrchestrator::formatRecentConversationSection(const QList<AiCursorRecentTurn> &recentTurns,
                                                                    int maxCharsPerTurn)
{
    if (recentTurns.isEmpty())
        return QString();
    QStringList lines{QStringLiteral("## Recent conversation (same Orvane chat — binding context)"),
                      QStringLiteral("Earlier turns in this chat. Follow-ups (\"step 2\", \"that\", \"can I…\") refer "
                                     "to this thread.")};
    for (const AiCursorRecentTurn &turn : recentTurns) {
        const QString label = turn.role.isEmpty() ? QStringLiteral("Turn") : turn.role;
        QString body = turn.content;
        if (body.size() > maxCharsPerTurn)
            body = withoutTrailingSpace(body.left(qMax(0, maxCharsPerTurn - 1))) + QStringLiteral("…");
        if (body.isEmpty())
            continue;
        lines.append(QString());
        lines.append(label + QLatin1Char(':'));
        lines.append(body);
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace orvane
