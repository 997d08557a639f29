#include "app/ai/composer/ai_context_working_memory_helper.h"

#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_cursor_edit_paths_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/core/clock.h"

#include <QSet>

namespace orvane {
namespace {

constexpr int kEditedPathsCap = 8;
constexpr int kTouchesCap = 12;
constexpr int kFactsCap = 24;
constexpr int kConstraintsCap = 20;
constexpr int kComposerTargetsCap = 8;

// The first `keep` characters, trailing whitespace removed, then "…".
QString memoryCut(const QString &text, qsizetype limit, qsizetype keep)
{
    if (text.size() <= limit)
        return text;
    return withoutTrailingSpace(safeLeft(text, keep)) + QChar(0x2026);
}

} // namespace

AiContextWorkingMemoryHelper &AiContextWorkingMemoryHelper::instance()
{
    static AiContextWorkingMemoryHelper helper;
    return helper;
}

QStringList AiContextWorkingMemoryHelper::_dedupeTail(const QStringList &items, int cap)
{
    if (cap < 1)
        return {};
    QStringList out;
    QSet<QString> seen;
    for (const QString &item : items) {
        const QString t = item.trimmed();
        if (t.isEmpty() || seen.contains(t))
            continue;
        seen.insert(t);
        out.append(t);
    }
    return out.size() > cap ? out.mid(out.size() - cap) : out;
}

QStringList AiContextWorkingMemoryHelper::_mergeTail(const QStringList &previous, const QStringList &next, int cap)
{
    return _dedupeTail(previous + next, cap);
}

QList<AiContextLastTouch> AiContextWorkingMemoryHelper::_mergeTouches(const QList<AiContextLastTouch> &previous,
                                                                      const QList<AiContextLastTouch> &next)
{
    QList<AiContextLastTouch> out;
    QSet<QString> seen;
    for (const auto &touch : previous + next) {
        if (touch.path.trimmed().isEmpty())
            continue;
        const QString key = touch.path + QLatin1Char('|') + touch.tool + QLatin1Char('|') + touch.detail;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(touch);
    }
    return out.size() > kTouchesCap ? out.mid(out.size() - kTouchesCap) : out;
}

QString AiContextWorkingMemoryHelper::_inferGoalFromUserMessage(const QString &message)
{
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        return QString();
    return memoryCut(trimmed.section(QLatin1Char('\n'), 0, 0).trimmed(), 160, 157);
}

QStringList AiContextWorkingMemoryHelper::_extractConstraints(const QString &message)
{
    static const AiTextPattern negative(QStringLiteral("\\bdon'?t\\b|\\bdo not\\b|\\bnever\\b|\\bwithout\\b|\\bonly\\b"),
                                        AiTextPattern::CaseInsensitive);
    static const AiTextPattern positive(QStringLiteral("\\bmust\\b|\\brequired\\b|\\bkeep\\b"),
                                        AiTextPattern::CaseInsensitive);
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString lower = trimmed.toLower();
    if (negative.isMatch(lower) || positive.isMatch(lower))
        return {trimmed};
    return {};
}

AiContextWorkingMemory AiContextWorkingMemoryHelper::updateFromTurn(
    const QString &assistantSummary, const QList<AiComposerContextChip> &composerChips,
    const QStringList &chatEditedPaths, const AiContextWorkingMemory &previous,
    const std::optional<QString> &openFilePath, const std::optional<AiTurnPlan> &plan,
    const QList<AiContextLastTouch> &turnTouches, const QString &userMessage) const
{
    AiContextWorkingMemory memory;
    memory.editedPaths = _mergeTail(previous.editedPaths, chatEditedPaths, kEditedPathsCap);
    memory.lastTouches = _mergeTouches(previous.lastTouches, turnTouches);
    QStringList chipTargets;
    for (const auto &chip : composerChips) {
        const QString target =
            (chip.path && !chip.path->trimmed().isEmpty() ? *chip.path : chip.label).trimmed();
        if (!target.isEmpty())
            chipTargets.append(target);
    }
    memory.constraints = _mergeTail(previous.constraints, _extractConstraints(userMessage), kConstraintsCap);
    QStringList facts = previous.facts;
    if (!assistantSummary.trimmed().isEmpty())
        facts.append(assistantSummary.trimmed());
    const QString planGoal = plan ? plan->goal.trimmed() : QString();
    if (!planGoal.isEmpty())
        facts.append(QStringLiteral("Turn goal: ") + planGoal);
    memory.facts = _dedupeTail(facts, kFactsCap);
    if (!planGoal.isEmpty())
        memory.activeGoal = planGoal;
    else if (!previous.activeGoal.trimmed().isEmpty())
        memory.activeGoal = previous.activeGoal.trimmed();
    else
        memory.activeGoal = _inferGoalFromUserMessage(userMessage);
    memory.composerTargets = _mergeTail(previous.composerTargets, chipTargets, kComposerTargetsCap);
    memory.openFilePath = openFilePath.value_or(QString()).trimmed();
    memory.updatedAtMs = Clock::instance().nowMs();
    return memory;
}

QString AiContextWorkingMemoryHelper::summarizeAssistantForMemory(const QString &reply) const
{
    static const AiTextPattern visibleSummary(QStringLiteral("###\\s*User-facing summary\\s*\\n+([\\s\\S]+)"),
                                              AiTextPattern::CaseInsensitive);
    static const AiTextPattern paragraphBreak(QStringLiteral("\\n\\s*\\n"));
    const QString trimmed = reply.trimmed();
    if (const auto m = visibleSummary.match(trimmed); m.hasMatch()) {
        const QString captured = m.captured(1).trimmed();
        if (!captured.isEmpty())
            return AiChatDisplayHelper::collapseRepeatedParagraphs(captured);
    }
    if (trimmed.isEmpty())
        return QString();
    const auto cut = paragraphBreak.match(trimmed);
    const QString first = (cut.hasMatch() ? trimmed.left(cut.capturedStart()) : trimmed).trimmed();
    return memoryCut(first, 240, 237);
}

QString AiContextWorkingMemoryHelper::formatPromptSection(const AiContextWorkingMemory &memory) const
{
    if (memory.isEmpty())
        return QString();
    QStringList lines{QStringLiteral("## Working memory (this Orvane chat — binding)"),
                      QStringLiteral("Carry these facts forward. Follow-ups refer to this thread.")};
    const QString goal = memory.activeGoal.trimmed();
    if (!goal.isEmpty())
        lines << QString() << QStringLiteral("Active goal: ") + goal;
    const QString open = memory.openFilePath.trimmed();
    if (!open.isEmpty())
        lines << QStringLiteral("Open file: ") + open;
    const auto section = [&lines](const QString &heading, const QStringList &items) {
        if (items.isEmpty())
            return;
        lines << QString() << heading;
        for (const QString &item : items)
            lines << QStringLiteral("- ") + item;
    };
    section(QStringLiteral("Composer targets:"), memory.composerTargets);
    section(QStringLiteral("Recently edited in this chat:"), memory.editedPaths);
    if (!memory.lastTouches.isEmpty()) {
        lines << QString() << QStringLiteral("Last edits (structured — prefer for follow-ups):");
        for (const auto &touch : memory.lastTouches) {
            const QString line = touch.formatLine();
            if (!line.isEmpty())
                lines << QStringLiteral("- ") + line;
        }
    }
    section(QStringLiteral("User constraints:"), memory.constraints);
    section(QStringLiteral("Decisions / facts:"), memory.facts);
    return lines.join(QLatin1Char('\n')).trimmed();
}

QString AiContextLastTouchHelper::textForm(const Json &value)
{
    if (value.is_null())
        return QStringLiteral("null");
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_object()) {
        QStringList entries;
        for (auto it = value.begin(); it != value.end(); ++it)
            entries.append(QString::fromStdString(it.key()) + QStringLiteral(": ") + textForm(it.value()));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList items;
        for (const Json &item : value)
            items.append(textForm(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return QString::fromStdString(value.dump());
}

std::optional<AiContextLastTouch> AiContextLastTouchHelper::fromToolCall(const std::optional<Json> &args,
                                                                         const std::optional<Json> &result,
                                                                         const std::optional<QString> &argsSummary,
                                                                         const std::optional<QString> &toolName)
{
    // A call without a tool name is taken for an edit, the name its touch
    // carries, so that its paths are read as an edit's.
    const QString tool = toolName ? toolName->trimmed() : QStringLiteral("edit");
    const QStringList paths = AiCursorEditPathsHelper::pathsFromToolCall(args, result, tool);
    if (paths.isEmpty())
        return std::nullopt;
    return AiContextLastTouch{paths.last(), tool, extractDetail(args, argsSummary)};
}

QString AiContextLastTouchHelper::extractDetail(const std::optional<Json> &args,
                                                const std::optional<QString> &argsSummary)
{
    static const AiTextPattern assignmentPattern(QStringLiteral("([A-Za-z_][\\w]*)\\s*:\\s*([^,\\n;]{1,80})"));
    const QString summary = argsSummary.value_or(QString()).trimmed();
    if (!summary.isEmpty())
        return memoryCut(summary, 160, 157);
    std::optional<Json> map;
    if (args && args->is_object()) {
        map = *args;
    } else if (args && args->is_string()) {
        const QString text = QString::fromStdString(args->get<std::string>()).trimmed();
        if (text.startsWith(QLatin1Char('{'))) {
            Json decoded = Json::parse(text.toStdString(), nullptr, false);
            if (decoded.is_object())
                map = std::move(decoded);
        }
    }
    if (!map)
        return QString();
    QStringList parts;
    const auto addPart = [&parts](const QString &part) {
        if (!parts.contains(part))
            parts.append(part);
    };
    for (const char *key : {"old_string", "new_string", "replace", "search", "content"}) {
        if (!map->contains(key) || map->at(key).is_null())
            continue;
        QString value = textForm(map->at(key)).trimmed();
        if (value.isEmpty())
            continue;
        if (value.size() > 80)
            value = safeLeft(value, 77) + QChar(0x2026);
        addPart((QString::fromLatin1(key) + QStringLiteral(": ") + value).trimmed());
    }
    const QString whole = textForm(*map);
    for (auto it = assignmentPattern.globalMatch(whole); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1);
        const QString value = m.captured(2).trimmed();
        if (name.isEmpty() || value.isEmpty() || name == QLatin1String("path") || name == QLatin1String("file_path")
            || name == QLatin1String("filePath"))
            continue;
        addPart((name + QStringLiteral(": ") + value).trimmed());
    }
    return parts.mid(0, 2).join(QStringLiteral("; "));
}

} // namespace orvane
