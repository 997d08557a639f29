#pragma once

#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/model/ai_context_working_memory.h"
#include "app/ai/model/ai_turn_plan.h"
#include "app/core/ordered_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// A chat's working memory after each turn, and its prompt section. Holds no
// state; one instance serves every chat.
class AiContextWorkingMemoryHelper {
public:
    static AiContextWorkingMemoryHelper &instance();

    AiContextWorkingMemory updateFromTurn(const QString &assistantSummary,
                                          const QList<AiComposerContextChip> &composerChips,
                                          const QStringList &chatEditedPaths, const AiContextWorkingMemory &previous,
                                          const std::optional<QString> &openFilePath,
                                          const std::optional<AiTurnPlan> &plan,
                                          const QList<AiContextLastTouch> &turnTouches,
                                          const QString &userMessage) const;
    // The reply's "### User-facing summary", else its first paragraph cut
    // to 240 characters.
    QString summarizeAssistantForMemory(const QString &reply) const;
    // Empty for an empty memory.
    QString formatPromptSection(const AiContextWorkingMemory &memory) const;

    // Trimmed, without empty items and repeats (a repeat keeps the place of
    // its first occurrence), at most the last `cap`.
    static QStringList _mergeTail(const QStringList &previous, const QStringList &next, int cap);
    static QStringList _dedupeTail(const QStringList &items, int cap);
    static QList<AiContextLastTouch> _mergeTouches(const QList<AiContextLastTouch> &previous,
                                                   const QList<AiContextLastTouch> &next);
    static QString _inferGoalFromUserMessage(const QString &message);
    static QStringList _extractConstraints(const QString &message);

private:
    AiContextWorkingMemoryHelper() = default;
};

// The last touch of a file edit: path, tool and a short detail of the change.
class AiContextLastTouchHelper {
public:
    // None when the call edits no file.
    static std::optional<AiContextLastTouch> fromToolCall(const std::optional<Json> &args,
                                                          const std::optional<Json> &result,
                                                          const std::optional<QString> &argsSummary,
                                                          const std::optional<QString> &toolName);
    static QString extractDetail(const std::optional<Json> &args, const std::optional<QString> &argsSummary);
    // The text form of a value: a map as "{key: value, ...}", a list as
    // "[a, b]", null as "null", texts as they are.
    static QString textForm(const Json &value);
};

} // namespace orvane
