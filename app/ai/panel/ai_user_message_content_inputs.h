#pragma once

#include <QString>

#include <optional>

namespace orvane {

// What a prompt row draws of its turn, derived from what it watches of the
// controller. Pure, so the failure rules can be checked as a table.
struct AiUserMessageContentInputs {
    struct Watched {
        bool continueOffered = false;
        bool failed = false;
        std::optional<QString> errorText;
        bool canRetry = false;
        bool canResume = false;
        bool canDelete = false;
        bool editedInComposer = false;
        bool hasReply = false;
        bool laterTurn = false;
        friend bool operator==(const Watched &, const Watched &) = default;
    };

    enum class Primary { none, continueTurn, retry };

    bool failureShown = false;
    std::optional<QString> errorText;
    bool recoverable = false;
    QString recoveryLabel;
    Primary primary = Primary::none;
    bool deleteOffered = false;
    bool changeMachineOffered = false;
    bool editable = false;
    bool editingInComposer = false;

    // Whether the row carries a recovery offer at all.
    bool hasRecovery() const { return primary != Primary::none || deleteOffered; }

    static AiUserMessageContentInputs derive(const Watched &watched);

    // Border of the prompt bubble.
    bool showBubbleBorder() const;
    enum class BorderRole { none, editing, neutral, failedRed };
    BorderRole bubbleBorderRole() const;
};

} // namespace orvane
