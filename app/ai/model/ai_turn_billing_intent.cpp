/*
 * Converts a billing intent between its struct, its JSON record and a log line. toJson() writes
 * dates and status through toIso() and statusToWire(), and fromJson() reads the same keys back
 * through tolerant helpers, so one damaged field falls back to a default and the rest of the
 * record survives. A key must therefore be spelled alike in both. copyWith() derives an updated
 * record and leaves the original untouched.
 */
#include "app/ai/model/ai_turn_billing_intent.h"

#include "app/core/map_readers.h"

#include <QDate>
#include <QDateTime>
#include <QDebugStateSaver>
#include <QTime>

namespace orvane {
namespace {

// Missing and null both read as an empty text; other values go through QVariant's own conversion,
// so the number 42 reads as "42".
QString textOrEmpty(const QVariantMap &json, const char *key)
{
    const QVariant value = json.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

// Keeps absence apart from emptiness: a missing or null key gives none, a stored "" gives a set
// but empty text.
std::optional<QString> textOrNone(const QVariantMap &json, const char *key)
{
    const QVariant value = json.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// An integer as is, another number truncated, a text parsed as an integer;
// anything else, and a number without an integer value, counts as 0.
qint64 count(const QVariantMap &json, const char *key)
{
    const QVariant value = json.value(QLatin1String(key));
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // The text " 42 " reads as 42, but "12.5" does not parse as an integer and gives 0,
        // whereas the number 12.5 is truncated to 12.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return integerFromNumber(value, IntegerFromReal::Truncate).value_or(0);
}

} // namespace

QString AiTurnBillingIntent::Instant::toIso() const
{
    return isUtc ? at.toUtcIsoString() : at.toLocalIsoString();
}

AiTurnBillingIntent::Instant AiTurnBillingIntent::Instant::fromStored(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        bool zoneGiven = false;
        // Whether the text named a zone becomes isUtc, and with it decides whether toIso() later
        // writes the UTC or the local form.
        if (const auto parsed = PreciseDateTime::parseIso(value.toString(), &zoneGiven))
            return {*parsed, zoneGiven};
    }
    // Built as local midnight to agree with the false flag returned beside it; a UTC start of 1970
    // would need the flag set.
    const QDateTime epochStart(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    return {PreciseDateTime::fromDateTime(epochStart), false};
}

QString AiTurnBillingIntent::statusToWire(AiTurnBillingIntentStatus status)
{
    switch (status) {
    case AiTurnBillingIntentStatus::open: return QStringLiteral("open");
    case AiTurnBillingIntentStatus::settling: return QStringLiteral("settling");
    case AiTurnBillingIntentStatus::settled: return QStringLiteral("settled");
    }
    // Reached only by a value outside the three enumerators. The switch has no default label, so a
    // compiler can warn when a new status is not handled.
    return QStringLiteral("open");
}

// The match is exact and case-sensitive, so "Settled" or an empty text reads as open. An
// unreadable status thus never passes for a settled one.
AiTurnBillingIntentStatus AiTurnBillingIntent::statusFromWire(const QString &text)
{
    if (text == QLatin1String("settling"))
        return AiTurnBillingIntentStatus::settling;
    if (text == QLatin1String("settled"))
        return AiTurnBillingIntentStatus::settled;
    return AiTurnBillingIntentStatus::open;
}

nlohmann::ordered_json AiTurnBillingIntent::toJson() const
{
    // ordered_json keeps insertion order, so moving an assignment below moves its key in the
    // stored text.
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["uid"] = uid.toStdString();
    json["projectId"] = projectId.toStdString();
    json["chatId"] = chatId.toStdString();
    // An unset id gets no key at all, which textOrNone() reads back as none; an id that is set but
    // empty is still written.
    if (messageId)
        json["messageId"] = messageId->toStdString();
    if (modelTier)
        json["modelTier"] = modelTier->toStdString();
    if (aiTurnSessionId)
        json["aiTurnSessionId"] = aiTurnSessionId->toStdString();
    // An empty token is left out like an unset one, so it comes back from fromJson() as none, not
    // as an empty text.
    if (runToken && !runToken->isEmpty())
        json["runToken"] = runToken->toStdString();
    json["estimateBillableFloor"] = estimateBillableFloor;
    json["estimateContextTokens"] = estimateContextTokens;
    json["tokenPerCent"] = tokenPerCent;
    json["alreadyBilled"] = alreadyBilled;
    json["alreadyBilledContextTokens"] = alreadyBilledContextTokens;
    json["hadBillableWork"] = hadBillableWork;
    json["status"] = statusToWire(status).toStdString();
    json["settleAttempts"] = settleAttempts;
    json["createdAt"] = createdAt.toIso().toStdString();
    json["updatedAt"] = updatedAt.toIso().toStdString();
    return json;
}

AiTurnBillingIntent AiTurnBillingIntent::fromJson(const QVariantMap &json)
{
    AiTurnBillingIntent intent;
    intent.id = textOrEmpty(json, "id");
    intent.uid = textOrEmpty(json, "uid");
    intent.projectId = textOrEmpty(json, "projectId");
    intent.chatId = textOrEmpty(json, "chatId");
    intent.messageId = textOrNone(json, "messageId");
    intent.modelTier = textOrNone(json, "modelTier");
    intent.aiTurnSessionId = textOrNone(json, "aiTurnSessionId");
    intent.runToken = textOrNone(json, "runToken");
    intent.estimateBillableFloor = count(json, "estimateBillableFloor");
    intent.estimateContextTokens = count(json, "estimateContextTokens");
    intent.tokenPerCent = count(json, "tokenPerCent");
    intent.alreadyBilled = count(json, "alreadyBilled");
    intent.alreadyBilledContextTokens = count(json, "alreadyBilledContextTokens");
    const QVariant hadWork = json.value(QStringLiteral("hadBillableWork"));
    // Only a real boolean counts: the text "true" or the number 1 reads as false.
    intent.hadBillableWork = hadWork.typeId() == QMetaType::Bool && hadWork.toBool();
    const QVariant status = json.value(QStringLiteral("status"));
    // A status that is not a text is passed on as an empty one, which statusFromWire() turns into
    // open.
    intent.status = statusFromWire(status.typeId() == QMetaType::QString ? status.toString() : QString());
    intent.settleAttempts = count(json, "settleAttempts");
    intent.createdAt = Instant::fromStored(json.value(QStringLiteral("createdAt")));
    intent.updatedAt = Instant::fromStored(json.value(QStringLiteral("updatedAt")));
    return intent;
}

// Copies the whole record, then overwrites the members set in the changes. Unset means "keep", so
// a set 0 or false does replace the old value, but no change can turn the session id or the run
// token back into none. An empty run token can be set, and toJson() then omits it.
AiTurnBillingIntent AiTurnBillingIntent::copyWith(const Instant &newUpdatedAt, const Changes &changes) const
{
    AiTurnBillingIntent copy = *this;
    copy.updatedAt = newUpdatedAt;
    if (changes.aiTurnSessionId)
        copy.aiTurnSessionId = changes.aiTurnSessionId;
    if (changes.alreadyBilled)
        copy.alreadyBilled = *changes.alreadyBilled;
    if (changes.alreadyBilledContextTokens)
        copy.alreadyBilledContextTokens = *changes.alreadyBilledContextTokens;
    if (changes.estimateBillableFloor)
        copy.estimateBillableFloor = *changes.estimateBillableFloor;
    if (changes.estimateContextTokens)
        copy.estimateContextTokens = *changes.estimateContextTokens;
    if (changes.hadBillableWork)
        copy.hadBillableWork = *changes.hadBillableWork;
    if (changes.runToken)
        copy.runToken = changes.runToken;
    if (changes.settleAttempts)
        copy.settleAttempts = *changes.settleAttempts;
    if (changes.status)
        copy.status = *changes.status;
    return copy;
}

QDebug operator<<(QDebug debug, const AiTurnBillingIntent &intent)
{
    // Restores the stream's spacing when it goes out of scope; without it, nospace() would carry
    // over to whatever the caller prints next.
    const QDebugStateSaver saver(debug);
    // Unset optional ids print as empty texts, and an empty run token prints as absent, matching
    // how toJson() treats it.
    debug.nospace() << "AiTurnBillingIntent(id: " << intent.id << ", uid: " << intent.uid
                    << ", projectId: " << intent.projectId << ", chatId: " << intent.chatId
                    << ", messageId: " << intent.messageId.value_or(QString())
                    << ", aiTurnSessionId: " << intent.aiTurnSessionId.value_or(QString())
                    << ", runToken: " << (intent.runToken && !intent.runToken->isEmpty() ? "<set>" : "<none>")
                    << ", tokenPerCent: " << intent.tokenPerCent << ", alreadyBilled: " << intent.alreadyBilled
                    << ", status: " << AiTurnBillingIntent::statusToWire(intent.status)
                    << ", settleAttempts: " << intent.settleAttempts << ")";
    return debug;
}

} // namespace orvane
