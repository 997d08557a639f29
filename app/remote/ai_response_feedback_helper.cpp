/*
 * Turns a rating request into a Firestore document and writes it at most once per message. The
 * trimmed message id serves as the document id, so submit and existsForMessage must trim alike to
 * reach the same document. The create-if-absent call is what stops a second rating from
 * overwriting the first, and it is reported as alreadyExists. Exceptions end in a log line and a
 * failed or false result rather than reaching the caller.
 */
#include "app/remote/ai_response_feedback_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/backend/timestamp.h"
#include "app/remote/crud_firestore.h"

namespace orvane {

namespace {

const QString kFeedbackCollection = QStringLiteral("AI");
const QString kFeedbackDocument = QStringLiteral("agent");
const QString kFeedbackSubcollection = QStringLiteral("feedback");

// Blank text becomes nullopt so that putIfSet leaves the key out of the document instead of
// storing an empty string.
std::optional<QString> trimOrNull(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

void putIfSet(QVariantMap &map, const QString &key, const std::optional<QString> &value)
{
    if (value)
        map.insert(key, *value);
}

} // namespace

QString toWire(AiResponseFeedbackRating rating)
{
    return rating == AiResponseFeedbackRating::like ? QStringLiteral("like") : QStringLiteral("dislike");
}

QVariantMap AiResponseFeedbackPayload::toMap() const
{
    QVariantMap map{{QStringLiteral("rating"), toWire(rating)}};
    if (comment) {
        // A comment of spaces only is left out, and any other is stored trimmed.
        if (auto trimmed = trimOrNull(*comment))
            map.insert(QStringLiteral("comment"), *trimmed);
    }
    return map;
}

QVariantMap AiResponseFeedbackRecord::toMap() const
{
    // Keys written with insert are present in every document, even when the value is empty or
    // false; those written with putIfSet are missing when unset, so a reader has to allow for
    // their absence.
    QVariantMap map;
    map.insert(QStringLiteral("type"), QStringLiteral("prompt_response"));
    map.insert(QStringLiteral("userUid"), userUid);
    map.insert(QStringLiteral("feedback"), feedback.toMap());
    map.insert(QStringLiteral("createdAt"), QVariant(Timestamp::fromDateTime(createdAt)));
    putIfSet(map, QStringLiteral("projectId"), projectId);
    putIfSet(map, QStringLiteral("chatId"), chatId);
    map.insert(QStringLiteral("messageId"), messageId);
    putIfSet(map, QStringLiteral("userMessageId"), userMessageId);
    putIfSet(map, QStringLiteral("agentMode"), agentMode);
    putIfSet(map, QStringLiteral("modelTier"), modelTier);
    map.insert(QStringLiteral("hadFileChanges"), hadFileChanges);
    putIfSet(map, QStringLiteral("responseSummary"), responseSummary);
    return map;
}

std::optional<QString> AiResponseFeedbackHelper::summarizeResponse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The limit applies after trimming: 500 characters pass unchanged, while 501 become the first
    // 500 plus an ellipsis, 501 in all.
    if (trimmed.size() > 500)
        return trimmed.left(500) + QChar(0x2026);
    return trimmed;
}

QCoro::Task<AiResponseFeedbackSubmitResult> AiResponseFeedbackHelper::submit(SubmitRequest request)
{
    try {
        const QString messageId = request.messageId.trimmed();
        // Without an id there is no document to create, so this ends before any record is built or
        // request sent.
        if (messageId.isEmpty())
            co_return AiResponseFeedbackSubmitResult::failed;
        AiResponseFeedbackRecord record;
        record.userUid = request.userUid;
        record.feedback = request.payload;
        // The time is taken from the app's clock at submission, not from the request.
        record.createdAt = Clock::instance().now();
        record.projectId = trimOrNull(request.projectId);
        record.chatId = trimOrNull(request.chatId);
        record.messageId = messageId;
        record.userMessageId = trimOrNull(request.userMessageId);
        record.agentMode = trimOrNull(request.agentMode);
        record.modelTier = trimOrNull(request.modelTier);
        record.hadFileChanges = request.hadFileChanges;
        record.responseSummary = summarizeResponse(request.responseText);
        // The id is passed as document name as well as inside the map, so the two agree.
        const FirestoreCreateOutcome outcome = co_await CRUDFirestore::instance().createSubcollectionDocumentIfAbsent(
            record.toMap(), kFeedbackCollection, kFeedbackDocument, kFeedbackSubcollection, messageId);
        switch (outcome) {
        case FirestoreCreateOutcome::created:
            co_return AiResponseFeedbackSubmitResult::success;
        case FirestoreCreateOutcome::alreadyExists:
            co_return AiResponseFeedbackSubmitResult::alreadyExists;
        // Leaves the switch for the shared failed result at the end, which is also where a caught
        // exception arrives.
        case FirestoreCreateOutcome::failed:
            break;
        }
    } catch (...) {
        log(QStringLiteral("AiResponseFeedbackHelper.submit: ") + errorText(std::current_exception()));
    }
    co_return AiResponseFeedbackSubmitResult::failed;
}

// False covers a blank id, a missing document and a failed read alike, so it doesn't prove that no
// rating exists. A caller may still submit on false, since submit itself refuses a duplicate.
QCoro::Task<bool> AiResponseFeedbackHelper::existsForMessage(QString messageId)
{
    try {
        const QString id = messageId.trimmed();
        if (id.isEmpty())
            co_return false;
        const auto document = co_await CRUDFirestore::instance().getSubcollectionDocument(
            kFeedbackCollection, kFeedbackDocument, kFeedbackSubcollection, id);
        const bool exists = document.has_value();
        co_return exists;
    } catch (...) {
        log(QStringLiteral("AiResponseFeedbackHelper.existsForMessage: ") + errorText(std::current_exception()));
    }
    co_return false;
}

} // namespace orvane
