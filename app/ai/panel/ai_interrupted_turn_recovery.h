#pragma once

#include "app/workspace/ai_cursor_delivery_helper.h"

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// What an interrupted or failed turn offers the user: the primary button
// (continue, resume or retry), deleting the prompt, changing the machine
// after an out-of-memory failure, and the line that explains it.
struct AiInterruptedTurnRecovery {
    QString label;
    std::function<void()> onPrimary;
    std::function<void()> onDelete;
    std::function<void()> onChangeMachine;
    std::optional<QString> detail;
    // The chat can resolve it itself: grey with an info icon, else red.
    bool recoverable = false;

    // What the offer shows, for views that rebuild only when it changes.
    size_t shownKey() const
    {
        return qHashMulti(1, label, bool(onPrimary), bool(onDelete), bool(onChangeMachine), bool(detail),
                          detail.value_or(QString()), recoverable);
    }

    // What a stored reply knows of its turn.
    struct StoredReplyState {
        bool hasPrompt = false;
        bool continueOffered = false;
        bool laterTurn = false;
        bool busy = false;
        // The reply was cut off before its end.
        bool didNotFinish = false;
        // The prompt's delivery state.
        bool failureShown = false;
        QString errorText;
        bool retryOffered = false;
        bool resumeOffered = false;
    };
    enum class Primary { none, continueTurn, retry };
    // The offer without its actions: the row attaches them.
    struct Offer {
        QString label;
        Primary primary = Primary::none;
        std::optional<QString> detail;
        bool recoverable = false;
        bool changeMachine = false;
        friend bool operator==(const Offer &, const Offer &) = default;
    };

    static inline const QString kFailedSentence = QStringLiteral("The assistant response failed. Try again.");

    static std::optional<Offer> offerForStoredReply(const StoredReplyState &s)
    {
        if (!s.hasPrompt || s.laterTurn || s.busy || !(s.continueOffered || s.failureShown || s.didNotFinish))
            return std::nullopt;
        Offer offer;
        const bool continues = s.continueOffered || s.didNotFinish;
        offer.label = continues           ? QStringLiteral("Continue")
                      : s.resumeOffered   ? QStringLiteral("Resume")
                                          : QStringLiteral("Retry");
        offer.primary = continues ? Primary::continueTurn : s.retryOffered ? Primary::retry : Primary::none;
        QString errorForClass = s.errorText;
        if (s.didNotFinish) {
            const QString trimmed = s.errorText.trimmed();
            offer.detail = trimmed.isEmpty() ? kFailedSentence : trimmed;
            errorForClass = *offer.detail;
        } else if (!(s.continueOffered && !s.failureShown)) {
            offer.detail = s.errorText;
        }
        if (s.didNotFinish)
            offer.recoverable = false;
        else if (s.continueOffered || s.resumeOffered)
            offer.recoverable = true;
        else
            offer.recoverable = AiCursorDeliveryHelper::isRecoverableInChat(s.errorText);
        offer.changeMachine = AiCursorDeliveryHelper::isOutOfSpecs(errorForClass);
        return offer;
    }
};

} // namespace orvane
