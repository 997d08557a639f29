/*
 * Models a like or dislike of an assistant reply as request, payload and stored record, with
 * coroutines to write one and to look it up. The request carries plain strings; submit turns blank
 * ones into unset optionals in the record, and toMap yields the fields to store.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

enum class AiResponseFeedbackType { promptResponse };
enum class AiResponseFeedbackRating { like, dislike };
enum class AiResponseFeedbackSubmitResult { success, alreadyExists, failed };

QString toWire(AiResponseFeedbackRating rating);

struct AiResponseFeedbackPayload {
    AiResponseFeedbackRating rating = AiResponseFeedbackRating::like;
    // Unset and blank mean the same to toMap: no comment is stored.
    std::optional<QString> comment;

    QVariantMap toMap() const;
};

// One stored rating of an assistant reply (AI/agent/feedback/<messageId>).
struct AiResponseFeedbackRecord {
    AiResponseFeedbackType type = AiResponseFeedbackType::promptResponse;
    QString userUid;
    AiResponseFeedbackPayload feedback;
    QDateTime createdAt;
    std::optional<QString> projectId;
    std::optional<QString> chatId;
    // Not optional like the ids around it, because it also names the document.
    QString messageId;
    std::optional<QString> userMessageId;
    std::optional<QString> agentMode;
    std::optional<QString> modelTier;
    bool hadFileChanges = false;
    std::optional<QString> responseSummary;

    QVariantMap toMap() const;
};

// Stores a user's rating of an assistant reply, at most once per message.
class AiResponseFeedbackHelper {
public:
    // A blank string here means "not given", except that a blank messageId makes submit fail.
    struct SubmitRequest {
        QString agentMode;
        QString chatId;
        AiResponseFeedbackPayload payload;
        bool hadFileChanges = false;
        QString messageId;
        QString modelTier;
        QString projectId;
        QString responseText;
        QString userMessageId;
        QString userUid;
    };

    // The request is taken by value so that the coroutine owns it; a reference could dangle once
    // the coroutine suspends.
    static QCoro::Task<AiResponseFeedbackSubmitResult> submit(SubmitRequest request);
    static QCoro::Task<bool> existsForMessage(QString messageId);

    static std::optional<QString> summarizeResponse(const QString &text);
};

} // namespace orvane
