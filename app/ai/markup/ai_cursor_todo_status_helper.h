#pragma once

#include "app/core/ordered_json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The to-do list the agent keeps, written as the reply's status block.
class AiCursorTodoStatusHelper {
public:
    static const QString &marker();
    // "done: ", "active: ", "skipped: " or "pending: " and the item text, one
    // line per to-do with content, in the list's order.
    static QStringList statusLinesFromToolArgs(const Json &args);
    // None when no to-do has content.
    static std::optional<QString> statusFenceFromToolArgs(const Json &args);
    static QString upsertSynthesizedFence(const QString &text, const QString &block);
};

} // namespace orvane
