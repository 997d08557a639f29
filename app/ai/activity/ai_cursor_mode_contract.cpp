#include "app/ai/activity/ai_cursor_mode_contract.h"

#include "app/ai/model/ai_text_pattern.h"

#include <initializer_list>

namespace orvane {
namespace {

QString joinedModeLines(std::initializer_list<QString> lines)
{
    QStringList out;
    for (const QString &line : lines)
        out.append(line);
    return out.join(QLatin1Char('\n'));
}

const QString &planModeInstruction()
{
    static const QString text = joinedModeLines({
        QStringLiteral("Mode: Plan — produce a decision-complete plan only; do NOT edit, create, or delete files."),
        QStringLiteral("Write like a sharp teammate: opinionated and concrete, without boilerplate such as "
                       "\"let's start designing\"."),
        QStringLiteral("When asked all-vs-subset or about sequencing, pick a recommended first slice and say what "
                       "to defer."),
        QStringLiteral("Explore the repo first with the native read/search tools and answer factual questions "
                       "yourself before asking the user."),
        QStringLiteral("For live or public facts use `web_search:` / `browse:` instead of deflecting."),
        QStringLiteral("Ask with **`orvane_ask`** only for preferences or tradeoffs that exploration cannot "
                       "resolve."),
        QStringLiteral("The plan must be implementable as-is: goal, approach, key files or modules (paths only when "
                       "non-obvious), edge cases, test/verify steps and explicit assumptions."),
        QStringLiteral("Prefer GitHub-flavoured checklist steps (`- [ ] …`) so the user can edit and tick items on "
                       "the Plan canvas before Build."),
        QStringLiteral("Use REQUIRED ```orvane-status``` with the user's steps in their language."),
        QStringLiteral("For user journeys, bootstrap gates and architecture flows include a ```mermaid``` diagram "
                       "in the user-facing summary."),
        QStringLiteral("For architecture, cost, audit or scorecard asks emit the ```orvane-report``` fence (title, "
                       "verdict, scores, recommendations)."),
        AiCursorModeContract::subagentParagraph(),
        QStringLiteral("Use CreatePlan for the reviewable plan body."),
    });
    return text;
}

const QString &askModeInstruction()
{
    static const QString text = joinedModeLines({
        QStringLiteral("Mode: Ask — Answer only. Sound natural and opinionated, not templated. Do NOT modify the "
                       "project or emit file/code artifacts."),
        QStringLiteral("Reply in clear, complete paragraphs a non-developer can follow end-to-end — never a chopped "
                       "fragment, a telegraphic bullet dump or a reply that is \"too short to understand\"."),
        QStringLiteral("Teach how, why and basics questions (\"what is X?\", \"how does this work?\", \"explain…\") "
                       "like a good tutor: definition, how it fits here, then what it means for them — 2–4 full "
                       "paragraphs when needed. Yes/no or one-fact asks can stay short."),
        QStringLiteral("On \"what do you think?\", A-or-B and prioritisation questions pick a side with reasons — "
                       "do not hedge equally."),
        QStringLiteral("Explore with the native search/read tools first (grep, glob, semantic search, file reads) — "
                       "never stop after search alone; finish the answer."),
        QStringLiteral("For live facts (current time, news, public docs, URLs) emit `web_search:` or `browse:` in an "
                       "```orvane-activity``` fence and answer from the tool results; never deflect to \"search "
                       "yourself\"."),
        QStringLiteral("When the user asked for a review, lead with findings by severity (bugs, risks, test gaps), "
                       "cite file paths, then assumptions, summary last."),
        QStringLiteral("For architecture, cost, audit or scorecard asks emit the ```orvane-report``` fence so the UI "
                       "shows an openable report card."),
    });
    return text;
}

const QString &debugModeInstruction()
{
    static const QString text = joinedModeLines({
        QStringLiteral("Mode: Debug — iterative debug loop. 1) Form 2–4 concrete hypotheses from the "
                       "error/stack/logs. 2) Explore related files and runtime evidence (analyzer, BUILD LOG, "
                       "terminal sessions). 3) Prefer minimal instrumentation only when needed, then ask the user "
                       "to reproduce if runtime proof is missing. 4) Analyze captured evidence; pick the root cause. "
                       "5) Apply a minimal fix → re-verify → remove throwaway instrumentation."),
        QStringLiteral("Lead with findings in plain prose. Use REQUIRED status steps: reproduce → diagnose → fix → "
                       "verify. Finish only when the failing check is clean. If the user asked to review (not fix): "
                       "findings only — no edits."),
        AiCursorModeContract::subagentParagraph(),
    });
    return text;
}

const QString &multitaskModeInstruction()
{
    static const QString text = joinedModeLines({
        QStringLiteral("Mode: Multitask — parallel workstreams. Split independent Action items into separate Task "
                       "tool calls (subagentType generalPurpose/worker for coding, explore/explorer for research, "
                       "designReview for read-only visual craft)."),
        QStringLiteral("Launch independent tasks in parallel without asking. For sequencing questions recommend an "
                       "order first, then wait for go-ahead."),
        QStringLiteral("Each Task prompt must be self-contained with exact file paths. Merge results in the parent "
                       "summary. Verify after workers finish. Never skip a sub-task without marking it skipped."),
    });
    return text;
}

const QString &agentModeInstruction()
{
    static const QString text = joinedModeLines({
        QStringLiteral("Mode: Agent — do the change they asked for in this same turn. Edit the project now. Do not "
                       "stop after a search and ask what they want next. On a pure question, answer it. On a clear "
                       "change, edit files."),
        AiCursorModeContract::subagentParagraph(),
    });
    return text;
}

Json subagentEntry(const char *description, const QString &prompt)
{
    Json entry = Json::object();
    entry["description"] = description;
    entry["prompt"] = prompt.toStdString();
    entry["model"] = "inherit";
    return entry;
}

const Json &fixedSubagentDefinitions()
{
    static const Json definitions = [] {
        const Json explore = subagentEntry(
            "Read-only deep codebase research — search, read, summarize findings.",
            QStringLiteral("You are a Orvane research explorer. Search and read only. Use broad grep, semantic "
                           "search, and file reads. Return concise findings with file paths. Do not edit files."));
        const Json worker = subagentEntry(
            "Implements one independent coding sub-task end-to-end (explore → edit → verify).",
            QStringLiteral("You are a focused Orvane coding worker. Complete only the assigned sub-task. Explore "
                           "target files before editing. Prefer StrReplace on existing files. Verify before "
                           "finishing. Do not start unrelated work."));
        const Json designReview = subagentEntry(
            "Read-only visual craft review — score disk vs the matching UX skill and uniqueness/quality rubric. "
            "Return paths and gaps. No edits.",
            QStringLiteral("You are a hidden Orvane design reviewer. Search and read only — never edit files. Score "
                           "the current disk against the matching UX skill for this project type (`ux_ui_app` / "
                           "`ux_ui_game` / `ux_ui_web_basic` / `ux_ui_web` / `ux_ui_web_cinematic`), plus "
                           "uniqueness (signature vs family-demo clone) and the quality rubric (type, space, "
                           "hierarchy, responsive, a11y, interaction, tokens). Return concise findings with file "
                           "paths and blocking vs warning. Do not ask the user anything."));
        Json all = Json::object();
        all["explore"] = explore;
        all["generalPurpose"] = worker;
        all["designReview"] = designReview;
        all["explorer"] = explore;
        all["worker"] = worker;
        return all;
    }();
    return definitions;
}

// Tool payloads come as objects or as the JSON text of one.
std::optional<Json> modeContractPayloadMap(const Json &value)
{
    if (value.is_object())
        return value;
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (!text.startsWith(QLatin1Char('{')))
        return std::nullopt;
    Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object())
        return std::nullopt;
    return decoded;
}

std::optional<Json> firstPresentMember(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (jsonHas(map, key))
            return map.at(key);
    }
    return std::nullopt;
}

std::optional<QString> switchTargetFrom(const Json &value)
{
    const std::optional<Json> map = modeContractPayloadMap(value);
    if (!map)
        return std::nullopt;
    const std::optional<Json> member =
        firstPresentMember(*map, {"target_mode_id", "targetModeId", "target_mode", "targetMode", "mode"});
    if (!member)
        return std::nullopt;
    const QString target = jsonValueText(*member).trimmed().toLower();
    if (target.isEmpty())
        return std::nullopt;
    if (target.contains(QLatin1String("plan")))
        return QStringLiteral("plan");
    if (target.contains(QLatin1String("agent")))
        return QStringLiteral("agent");
    return target;
}

// A blank "plan" gives way to the "content" or "markdown" behind it.
std::optional<QString> planBodyFrom(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    for (const char *key : {"plan", "content", "markdown"}) {
        const QString body = jsonValueText(jsonMember(value, key)).trimmed();
        if (!body.isEmpty())
            return body;
    }
    return std::nullopt;
}

// Arguments first, then the result's "value", then the result itself.
template<typename Reader>
std::optional<QString> readFromCall(const Json &arguments, const Json &result, Reader read)
{
    if (auto found = read(arguments))
        return found;
    if (!result.is_object())
        return std::nullopt;
    if (auto found = read(jsonMember(result, "value")))
        return found;
    return read(result);
}

} // namespace

const QString &AiCursorModeContract::subagentParagraph()
{
    static const QString text = QStringLiteral(
        "Subagents (Task tool): delegate automatically when helpful — never ask the user for permission to spawn "
        "one. Use `explore` for broad or deep codebase or doc research when inline tools would be slow or "
        "incomplete. After explore returns, keep going on Action requests — edit next, do not wait for the user. "
        "Use `generalPurpose` / `worker` for isolated coding sub-tasks. On UI / design-brief turns, spawn "
        "`designReview` after files land when a second pair of eyes on craft or uniqueness would help — "
        "read-only, never ask the user. Launch independent subagents in parallel when safe.");
    return text;
}

AiCursorModeContract AiCursorModeContract::forEffectiveMode(AiAgentMode mode)
{
    switch (AiAgentModeX::fromEffectiveId(AiAgentModeX::id(mode))) {
    case AiAgentMode::plan:
        return {QStringLiteral("plan"), true, false, false, false, false, true, false, planModeInstruction()};
    case AiAgentMode::ask:
        return {QStringLiteral("agent"), true, false, false, false, true, false, true, askModeInstruction()};
    case AiAgentMode::debug:
        return {QStringLiteral("agent"), false, true, true, true, false, true, false, debugModeInstruction()};
    case AiAgentMode::multitask:
        return {QStringLiteral("agent"), false, true, true, true, false, true, false, multitaskModeInstruction()};
    case AiAgentMode::agent:
    case AiAgentMode::auto_:
        break;
    }
    return {QStringLiteral("agent"), false, true, true, true, false, true, false, agentModeInstruction()};
}

Json AiCursorModeContract::cursorSubagentDefinitions(const Json &modelParams)
{
    const Json &fixed = fixedSubagentDefinitions();
    if (!modelParams.is_object() || modelParams.empty())
        return fixed;
    Json withParams = Json::object();
    for (const auto &[name, definition] : fixed.items()) {
        Json copy = definition;
        copy["model"] = "inherit";
        copy["modelParams"] = modelParams;
        withParams[name] = std::move(copy);
    }
    return withParams;
}

std::optional<QString> AiCursorModeContract::switchModeTargetFromToolCall(const Json &arguments, const Json &result,
                                                                          const std::optional<QString> &toolName)
{
    const QString name = toolName.value_or(QString()).trimmed().toLower();
    if (!name.contains(QLatin1String("switchmode")) && !name.contains(QLatin1String("switch_mode")))
        return std::nullopt;
    return readFromCall(arguments, result, &switchTargetFrom);
}

std::optional<QString> AiCursorModeContract::planBodyFromToolCall(const Json &arguments, const Json &result,
                                                                  const std::optional<QString> &toolName)
{
    const QString name = toolName.value_or(QString()).trimmed().toLower();
    // "creat" so that a plan creator counts as well as a plan create call.
    const bool creates = name.contains(QLatin1String("createplan")) || name.contains(QLatin1String("create_plan")) ||
                         (name.contains(QLatin1String("plan")) && name.contains(QLatin1String("creat")));
    if (!creates)
        return std::nullopt;
    return readFromCall(arguments, result, &planBodyFrom);
}

std::optional<QString> AiCursorModeContract::planBodyFromAssistantResponse(const QString &reply)
{
    const QString trimmed = reply.trimmed();
    if (trimmed.size() < 80)
        return std::nullopt;
    static const AiTextPattern planHeading(
        QStringLiteral("(?:^|\\n)#{1,3}\\s*(?:implementation\\s+)?plan\\b[^\\n]*\\n([\\s\\S]+)"),
        AiTextPattern::CaseInsensitive);
    const QRegularExpressionMatch match = planHeading.match(trimmed);
    if (!match.hasMatch())
        return trimmed;
    const QString section = match.captured(1).trimmed();
    return section.size() >= 40 ? section : trimmed;
}

} // namespace orvane
