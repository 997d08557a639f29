#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvane {

class TurnSession;

// The chat an asynchronous call chain works for, with the session it was
// bound to. C++ coroutines carry no context of their own, so the scope is
// passed down the chain and captured by every timer, task and coroutine the
// chain starts; code outside the chain holds the unbound scope.
//
// Holding the session keeps it alive: when the chat's session is removed
// while the chain awaits, the chain still writes into its own chat's state
// and never into another chat's.
struct TurnScope {
    QString chatId;
    std::shared_ptr<TurnSession> session;

    static TurnScope unbound() { return {}; }
    bool isBound() const { return !chatId.isEmpty() && session != nullptr; }
};

// The rules of a chain's binding to one chat.
class AiTurnBinding {
public:
    // The chat id the chain is bound to, or none outside a binding.
    static std::optional<QString> boundChatIdFromZone(const TurnScope &scope);
    // The chain's chat id, else the fallback.
    static std::optional<QString> resolveBoundChatId(const TurnScope &scope, const std::optional<QString> &fallback);
    // What the shared bound-chat slot returns to when a binding ends: the id it
    // held before, unless that chat's session has gone meanwhile.
    static std::optional<QString> restoreBoundTurnId(const QStringList &sessionChatIds,
                                                     const std::optional<QString> &previous);
    // The live reply is redrawn at once only for the chat on screen.
    static bool shouldNotifyStreamSurface(const std::optional<QString> &selectedChatId, const QString &turnChatId);
};

} // namespace orvane
