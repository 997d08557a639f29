#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace orvane {


enum class AiTurnCriticStatus { passed, issues };

struct AiTurnCriticIssue {
    // "error", "warning", ...
    QString severity;
    QString message;

    friend bool operator==(const AiTurnCriticIssue &, const AiTurnCriticIssue &) = default;
};

// The verdict of a turn critic. Nothing builds one yet, so readers of the
// turn session always find none; the rules below are what they rely on.
struct AiTurnCriticResult {
    AiTurnCriticStatus status = AiTurnCriticStatus::passed;
    QList<AiTurnCriticIssue> issues;

    bool hasIssues() const { return status == AiTurnCriticStatus::issues && !issues.isEmpty(); }
    qint64 errorCount() const;
    bool hasBlockingIssues() const { return errorCount() > 0; }

    friend bool operator==(const AiTurnCriticResult &, const AiTurnCriticResult &) = default;
};

// The failure state shown under one user message.
struct AiUserMessageDeliveryUi {
    static QString defaultErrorText() { return QStringLiteral("The assistant response failed. Try again."); }

    bool failed = false;
    QString errorText;
    bool canRetry = false;
    bool canResume = false;
    // Both true when no turn of the selected chat is busy and nothing is being sent.
    bool idleForActions = false;
    bool idleForSecondaryActions = false;

    static AiUserMessageDeliveryUi empty() { return {}; }

    friend bool operator==(const AiUserMessageDeliveryUi &, const AiUserMessageDeliveryUi &) = default;
};

size_t qHash(const AiUserMessageDeliveryUi &value, size_t seed = 0);

struct AiChatTextPart {
    QString text;
    friend bool operator==(const AiChatTextPart &, const AiChatTextPart &) = default;
};

// One content entry of a model call.
struct AiChatContent {
    QString role;
    QList<AiChatTextPart> parts;

    static AiChatContent user(const QString &text) { return {QStringLiteral("user"), {AiChatTextPart{text}}}; }
    // The text of all its parts, in order.
    QString text() const
    {
        QString joined;
        for (const AiChatTextPart &part : parts)
            joined += part.text;
        return joined;
    }

    friend bool operator==(const AiChatContent &, const AiChatContent &) = default;
};

// What the preparation of an outgoing turn hands to its launch. The prepared
// context lives on the turn session and the controller, so the plan is empty.
struct AiContextPlan {
    friend bool operator==(const AiContextPlan &, const AiContextPlan &) = default;
};

} // namespace orvane
