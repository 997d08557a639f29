/*
 * Settles which chat a call chain belongs to, using nothing but the values passed in: a bound
 * scope outranks the fallback, and a remembered id survives only while its chat has a session.
 */
#include "app/ai/controller/ai_turn_binding.h"

namespace orvane {

std::optional<QString> AiTurnBinding::boundChatIdFromZone(const TurnScope &scope)
{
    // Looks at the id alone, so a scope without a session still counts here, unlike in isBound().
    if (scope.chatId.isEmpty())
        return std::nullopt;
    return scope.chatId;
}

std::optional<QString> AiTurnBinding::resolveBoundChatId(const TurnScope &scope,
                                                         const std::optional<QString> &fallback)
{
    std::optional<QString> bound = boundChatIdFromZone(scope);
    if (bound)
        return bound;
    return fallback;
}

std::optional<QString> AiTurnBinding::restoreBoundTurnId(const QStringList &sessionChatIds,
                                                         const std::optional<QString> &previous)
{
    // With sessions "a" and "b", a previous "b" comes back, "c" gives none.
    if (!previous || previous->isEmpty() || !sessionChatIds.contains(*previous))
        return std::nullopt;
    return previous;
}

bool AiTurnBinding::shouldNotifyStreamSurface(const std::optional<QString> &selectedChatId,
                                              const QString &turnChatId)
{
    return !turnChatId.isEmpty() && selectedChatId && *selectedChatId == turnChatId;
}

} // namespace orvane
