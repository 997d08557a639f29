/*
 * Builds a turn plan from the message by text patterns alone, then lets other inputs refine it.
 * The intent is guessed first because the to-dos and the design brief flag depend on it. The
 * results of a reference lookup can be merged into a finished plan, which yields a changed plan
 * and leaves the given one as it was. The skill filter reads a plan but does not alter it. The
 * planner keeps no state between calls.
 */
#include "app/ai/activity/ai_turn_planner.h"

#include "app/ai/model/ai_text_pattern.h"

#include <algorithm>

namespace orvane {
namespace {

// Cap for the to-dos taken from a message, for merged to-dos and for merged acceptance entries,
// each counted by itself.
constexpr int plannerListLimit = 8;

QString plannerCollapsedWhitespace(const QString &text)
{
    static const AiTextPattern whitespaceRun(QStringLiteral("\\s+"));
    return whitespaceRun.removeAll(text, QStringLiteral(" ")).trimmed();
}

// Similar means that one text contains the other, ignoring case: "Add tests" and "add tests for
// login" match. An empty text is contained in every other and so matches all of them.
bool plannerTextsSimilar(const QString &a, const QString &b)
{
    const QString lowerA = a.toLower();
    const QString lowerB = b.toLower();
    return lowerA.contains(lowerB) || lowerB.contains(lowerA);
}

} // namespace

AiTurnPlanner &AiTurnPlanner::instance()
{
    static AiTurnPlanner planner;
    return planner;
}

AiTurnPlan AiTurnPlanner::fallbackPlanFromUserMessage(AiAgentMode effectiveMode, const QString &message) const
{
    const QString trimmed = message.trimmed();
    // A blank message gives the empty plan and not a fallback plan with a blank goal.
    if (trimmed.isEmpty())
        return AiTurnPlan::empty();
    AiTurnPlan plan;
    plan.intent = _guessIntent(trimmed, effectiveMode);
    plan.goal = _goalFromMessage(trimmed);
    plan.todo = todosFromUserMessage(trimmed, plan.intent);
    plan.designBriefRequired = plan.intent == AiTurnIntent::newFeature || plan.intent == AiTurnIntent::scaffold ||
                               plan.intent == AiTurnIntent::uiPolish;
    plan.source = AiTurnPlanSource::deterministicFallback;
    plan.reason = QStringLiteral("deterministic fallback");
    return plan;
}

QStringList AiTurnPlanner::todosFromUserMessage(const QString &message, AiTurnIntent intent) const
{
    // Needs a marker at the very start of the line and a space after it: "1) Add tests" yields
    // "Add tests", while "-tests" and an indented bullet are not items.
    static const AiTextPattern listItem(QStringLiteral("^(?:[-*•]|\\d+[.)])\\s+(.+)$"));
    QStringList items;
    for (const QString &line : message.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = listItem.match(line);
        if (match.hasMatch() && !match.captured(1).isEmpty())
            items.append(match.captured(1));
    }
    // Two items make a list; a single bullet is treated as ordinary text. This runs before the
    // question check, so a question with two bullets still yields to-dos. Of ten items the first
    // eight are kept.
    if (items.size() >= 2)
        return items.mid(0, plannerListLimit);
    // The text is checked besides the intent because a caller may pass an intent that was not
    // guessed from this message. A question gets no to-dos.
    if (intent == AiTurnIntent::question || _looksLikeQuestion(message))
        return {};
    const QString request = plannerCollapsedWhitespace(message);
    if (request.isEmpty())
        return {};
    return {QStringLiteral("Explore existing code related to the request"),
            QStringLiteral("Implement: ") + _truncate(request, 96), QStringLiteral("Run stack verify (analyze / tests)")};
}

AiTurnPlan AiTurnPlanner::applyReferenceLookup(const AiTurnPlan &plan, const QStringList &acceptanceHints,
                                               const QStringList &preferredTodos, bool needsClarification) const
{
    // A lookup that brought nothing returns the plan as it is, with its reason and lists uncut.
    if (preferredTodos.isEmpty() && acceptanceHints.isEmpty() && !needsClarification)
        return plan;

    QStringList todos = plan.todo;
    // When clarification is needed, the preferred to-dos replace the plan's own entirely, without
    // the merge or the cap. If none are given, the plan keeps its own.
    if (!preferredTodos.isEmpty() && needsClarification) {
        todos = preferredTodos;
    } else if (!preferredTodos.isEmpty()) {
        // The preferred to-dos come first and the plan's own follow unless similar to one of them.
        // Preferred "Add tests" with own "add tests for login" and "Run linter" gives "Add tests",
        // "Run linter".
        todos = preferredTodos;
        for (const QString &own : plan.todo) {
            const bool similar = std::any_of(preferredTodos.cbegin(), preferredTodos.cend(),
                                             [&own](const QString &preferred) { return plannerTextsSimilar(own, preferred); });
            if (!similar)
                todos.append(own);
        }
        // The cut takes from the end, so the plan's own to-dos are dropped before the preferred
        // ones.
        todos = todos.mid(0, plannerListLimit);
    }

    QStringList acceptance = acceptanceHints;
    for (const QString &own : plan.acceptance) {
        // Acceptance entries are compared as whole texts without regard to case, not by
        // containment as to-dos are, so a more detailed own entry is kept beside a shorter hint.
        if (!acceptanceHints.contains(own, Qt::CaseInsensitive))
            acceptance.append(own);
    }
    acceptance = acceptance.mid(0, plannerListLimit);

    AiTurnPlan::Changes changes;
    changes.todo = todos;
    changes.acceptance = acceptance;
    // An open point turns the plan into a question and drops the design brief. Otherwise intent,
    // flag and reason are not among the changes.
    if (needsClarification) {
        changes.intent = AiTurnIntent::question;
        changes.designBriefRequired = false;
        changes.reason = QStringLiteral("reference lookup requires clarification");
    }
    return plan.copyWith(changes);
}

QStringList AiTurnPlanner::skillIdsFromPlan(const std::optional<AiTurnPlan> &plan,
                                            const QStringList &allowedSkillIds) const
{
    // An empty allow list permits nothing; it does not mean that all skills are allowed.
    if (allowedSkillIds.isEmpty() || !plan || plan->skills.isEmpty())
        return {};
    QStringList ids;
    for (const AiTurnPlanSkill &skill : plan->skills) {
        // Keeps the plan's order and takes each id once. With b, a, b in the plan and a, b
        // allowed, the result is b, a.
        if (allowedSkillIds.contains(skill.id) && !ids.contains(skill.id))
            ids.append(skill.id);
    }
    return ids;
}

AiTurnIntent AiTurnPlanner::_guessIntent(const QString &message, AiAgentMode mode)
{
    // Comes before the debug check, so "why is the build broken" is a question even in debug mode.
    if (mode == AiAgentMode::ask || _looksLikeQuestion(message))
        return AiTurnIntent::question;
    if (mode == AiAgentMode::debug)
        return AiTurnIntent::bugfix;
    static const AiTextPattern bugfix(QStringLiteral("\\b(bug|fix|error|broken|crash)\\b"));
    static const AiTextPattern scaffold(QStringLiteral("\\b(scaffold|bootstrap|new project|greenfield)\\b"));
    static const AiTextPattern uiPolish(QStringLiteral("\\b(ui|design|style|layout|theme|polish)\\b"));
    static const AiTextPattern newFeature(QStringLiteral("\\b(look at|explore|reference|same as|mirror|copy)\\b"));
    // The patterns are written in lower case and set no case option, so they must run on the
    // lowered text. Their order settles overlaps: "fix the broken theme" is a bugfix, although
    // "theme" alone would mean UI polish.
    const QString lower = message.toLower();
    if (bugfix.isMatch(lower))
        return AiTurnIntent::bugfix;
    if (scaffold.isMatch(lower))
        return AiTurnIntent::scaffold;
    if (uiPolish.isMatch(lower))
        return AiTurnIntent::uiPolish;
    if (newFeature.isMatch(lower))
        return AiTurnIntent::newFeature;
    return AiTurnIntent::edit;
}

bool AiTurnPlanner::_looksLikeQuestion(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (trimmed.endsWith(QLatin1Char('?')))
        return true;
    // A leading word is enough without a question mark, so "can you add a page" counts as a
    // question. The word boundary keeps "island" from matching "is".
    static const AiTextPattern questionLead(QStringLiteral(
        "^(what|which|who|whom|whose|where|when|why|how|should|can|could|would|is|are|do|does|did|am i|any)\\b"));
    return questionLead.isMatch(trimmed.toLower());
}

QString AiTurnPlanner::_goalFromMessage(const QString &message)
{
    // The goal comes from the first line that is not blank. The whole message is the starting
    // value for the case that no such line exists.
    QString first = message;
    for (const QString &line : message.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            first = line.trimmed();
            break;
        }
    }
    return _truncate(plannerCollapsedWhitespace(first), 160);
}

QString AiTurnPlanner::_truncate(const QString &text, int maxLength)
{
    if (text.size() <= maxLength)
        return text;
    // One place is kept for the ellipsis: a text of 120 characters with a limit of 96 is cut to 95
    // and ends at 96 or fewer once trimmed. The floor of 0 matters because left() with a negative
    // length returns the whole string.
    return text.left(qMax(0, maxLength - 1)).trimmed() + QStringLiteral("…");
}

} // namespace orvane
