/*
 * Turns a stored history document into a TokenTransactionRecord and maps its enums to and from
 * text. fromMap() checks the timestamp first, then reads the fields through recordText() and
 * recordReal() and hands the type, category and payment texts to the fromString() functions. Those
 * never fail: a text they don't know becomes a default value. The enum switches let that default
 * break out to the final return, so every path yields a text.
 */
#include "app/billing/token_transaction_record.h"

#include "app/ai/activity/user_token_billing_helper.h"
#include "app/core/map_readers.h"
#include "app/platform/backend/timestamp.h"

#include <stdexcept>

namespace orvane {

namespace {

// Keeps "missing" apart from "empty": an absent or null key gives none, while an empty text comes
// back as a present, empty value. Callers that treat both alike must test for it. Values of other
// types go through toString(), so the number 42 reads as "42".
std::optional<QString> recordText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// A real as is, a whole number as a real, a decimal text parsed; anything
// else is missing.
std::optional<double> recordReal(const QVariant &value)
{
    if (isNumberVariant(value))
        return value.toDouble();
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    // The flag separates a real zero from text that is no number: " 12.50 " gives 12.5 and "0"
    // gives 0, while "" and "12,50" give none.
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

} // namespace

// The stored spelling; fromString() reads each of these texts back to the same type.
QString TokenTransactionTypes::toWire(TokenTransactionType type)
{
    switch (type) {
    case TokenTransactionType::credit: return QStringLiteral("credit");
    case TokenTransactionType::adjustment: return QStringLiteral("adjustment");
    case TokenTransactionType::aiDebit: break;
    }
    return QStringLiteral("ai_debit");
}

// The text is compared untrimmed and case-sensitively, unlike categories and payment methods. A
// record without a type also arrives here, as an empty text, and so counts as a debit, which
// signedAmountLabel() shows with a minus.
TokenTransactionType TokenTransactionTypes::fromString(const QString &text)
{
    if (text == QLatin1String("credit"))
        return TokenTransactionType::credit;
    if (text == QLatin1String("adjustment"))
        return TokenTransactionType::adjustment;
    return TokenTransactionType::aiDebit;
}

// Not the stored spelling: fromString() would read "TokenTransactionType.credit" as an AI debit.
QString TokenTransactionTypes::debugText(TokenTransactionType type)
{
    switch (type) {
    case TokenTransactionType::credit: return QStringLiteral("TokenTransactionType.credit");
    case TokenTransactionType::adjustment: return QStringLiteral("TokenTransactionType.adjustment");
    case TokenTransactionType::aiDebit: break;
    }
    return QStringLiteral("TokenTransactionType.aiDebit");
}

TransactionCategory TransactionCategories::fromString(const std::optional<QString> &text)
{
    // A missing category becomes an empty text, which matches no comparison below and ends at
    // token.
    const QString wire = text.value_or(QString()).toLower();
    if (wire == QLatin1String("hosting"))
        return TransactionCategory::hosting;
    if (wire == QLatin1String("support"))
        return TransactionCategory::support;
    if (wire == QLatin1String("deploy"))
        return TransactionCategory::deploy;
    // The text is lower-cased by now, so "storeMaintenance" has to be compared as
    // "storemaintenance"; a literal with a capital would never match. The comparisons are for the
    // whole text, so the "deploy" test above does not catch "deploy_maintenance".
    if (wire == QLatin1String("store_maintenance") || wire == QLatin1String("storemaintenance") ||
        wire == QLatin1String("deploy_maintenance"))
        return TransactionCategory::storeMaintenance;
    if (wire == QLatin1String("subscription"))
        return TransactionCategory::subscription;
    if (wire == QLatin1String("storage"))
        return TransactionCategory::storage;
    return TransactionCategory::token;
}

// Each suffix is also a spelling fromString() accepts for the same category, "token" through its
// default. Keep the two in step when adding a category.
QString TransactionCategories::filterIdSuffix(TransactionCategory category)
{
    switch (category) {
    case TransactionCategory::hosting: return QStringLiteral("hosting");
    case TransactionCategory::support: return QStringLiteral("support");
    case TransactionCategory::deploy: return QStringLiteral("deploy");
    case TransactionCategory::storeMaintenance: return QStringLiteral("store_maintenance");
    case TransactionCategory::subscription: return QStringLiteral("subscription");
    case TransactionCategory::storage: return QStringLiteral("storage");
    case TransactionCategory::token: break;
    }
    return QStringLiteral("token");
}

// Display wording only. "Store submission" stands for deploy, and fromString() would turn that
// label into token.
QString TransactionCategories::label(TransactionCategory category)
{
    switch (category) {
    case TransactionCategory::hosting: return QStringLiteral("Hosting");
    case TransactionCategory::support: return QStringLiteral("Support");
    case TransactionCategory::deploy: return QStringLiteral("Store submission");
    case TransactionCategory::storeMaintenance: return QStringLiteral("Store maintenance");
    case TransactionCategory::subscription: return QStringLiteral("Subscription");
    case TransactionCategory::storage: return QStringLiteral("Storage");
    case TransactionCategory::token: break;
    }
    return QStringLiteral("Tokens");
}

QString TransactionCategories::debugText(TransactionCategory category)
{
    switch (category) {
    case TransactionCategory::hosting: return QStringLiteral("TransactionCategory.hosting");
    case TransactionCategory::support: return QStringLiteral("TransactionCategory.support");
    case TransactionCategory::deploy: return QStringLiteral("TransactionCategory.deploy");
    case TransactionCategory::storeMaintenance: return QStringLiteral("TransactionCategory.storeMaintenance");
    case TransactionCategory::subscription: return QStringLiteral("TransactionCategory.subscription");
    case TransactionCategory::storage: return QStringLiteral("TransactionCategory.storage");
    case TransactionCategory::token: break;
    }
    return QStringLiteral("TransactionCategory.token");
}

// Case does not matter, so "VISA" is visa. An empty text gives other, the same as an unknown
// brand, so a caller that needs to tell "no method" must check before calling, as fromMap() does.
PaymentMethod PaymentMethods::fromString(const QString &text)
{
    const QString wire = text.toLower();
    if (wire == QLatin1String("visa"))
        return PaymentMethod::visa;
    if (wire == QLatin1String("mastercard"))
        return PaymentMethod::mastercard;
    if (wire == QLatin1String("amex"))
        return PaymentMethod::amex;
    if (wire == QLatin1String("paypal"))
        return PaymentMethod::paypal;
    return PaymentMethod::other;
}

QString PaymentMethods::label(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::visa: return QStringLiteral("Visa");
    case PaymentMethod::mastercard: return QStringLiteral("Mastercard");
    case PaymentMethod::amex: return QStringLiteral("Amex");
    case PaymentMethod::paypal: return QStringLiteral("PayPal");
    case PaymentMethod::other: break;
    }
    // An unrecognized method is still shown as a card.
    return QStringLiteral("Card");
}

QString PaymentMethods::debugText(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::visa: return QStringLiteral("PaymentMethod.visa");
    case PaymentMethod::mastercard: return QStringLiteral("PaymentMethod.mastercard");
    case PaymentMethod::amex: return QStringLiteral("PaymentMethod.amex");
    case PaymentMethod::paypal: return QStringLiteral("PaymentMethod.paypal");
    case PaymentMethod::other: break;
    }
    return QStringLiteral("PaymentMethod.other");
}

TokenTransactionRecord TokenTransactionRecord::fromMap(const QVariantMap &map)
{
    const QVariant created = map.value(QStringLiteral("createdAt"));
    // The type must match exactly: a date held as text is refused, and so is a missing key, which
    // yields an invalid value. The check stands before any field is read, so no half-filled record
    // results, and callers that read many documents must expect the exception.
    if (created.metaType() != QMetaType::fromType<Timestamp>())
        throw std::invalid_argument("the record has no timestamp \"createdAt\"");
    TokenTransactionRecord record;
    // "uid" takes precedence; "id" counts when "uid" is missing or null. With neither the id is
    // empty, and the record is still returned.
    record.id = recordText(map, QStringLiteral("uid")).value_or(recordText(map, QStringLiteral("id")).value_or(QString()));
    record.userUid = recordText(map, QStringLiteral("userUid")).value_or(QString());
    record.type = TokenTransactionTypes::fromString(recordText(map, QStringLiteral("type")).value_or(QString()));
    record.amount = UserTokenBillingHelper::readReplyInteger(map.value(QStringLiteral("amount"))).value_or(0);
    // The local wall clock, fixed as an offset once: comparing or ordering
    // local-time values asks the system's zone rules on every call, which
    // the accounting page's ledger of thousands of records cannot afford.
    const QDateTime local = created.value<Timestamp>().toDateTime().toLocalTime();
    // The instant stays the same: in a zone two hours ahead, 10:00 UTC is kept as 12:00 at +02:00.
    // The offset is the one valid at that moment, so records from either side of a clock change
    // can carry different offsets.
    record.createdAt = local.toOffsetFromUtc(local.offsetFromUtc());
    record.category = TransactionCategories::fromString(recordText(map, QStringLiteral("category")));
    const std::optional<QString> subscriptionType = recordText(map, QStringLiteral("subscriptionType"));
    // An empty text counts as no subscription type, so the field stays unset instead of taking
    // whatever an empty text would parse to.
    if (subscriptionType && !subscriptionType->isEmpty())
        record.subscriptionType = SubscriptionTypes::fromString(*subscriptionType);
    // An amount that is missing or unreadable stays none, so it can't be mistaken for a purchase
    // of zero dollars.
    record.usdAmount = recordReal(map.value(QStringLiteral("usdAmount")));
    const std::optional<QString> payment = recordText(map, QStringLiteral("paymentMethod"));
    // Without the empty check, a record with no payment method would become other and be labelled
    // "Card".
    if (payment && !payment->isEmpty())
        record.paymentMethod = PaymentMethods::fromString(*payment);
    // These texts are kept as stored, blanks and empty values included; readers such as
    // UserTokenActivityHelper trim them before use.
    record.subscriptionId = recordText(map, QStringLiteral("subscriptionId"));
    record.modelTier = recordText(map, QStringLiteral("modelTier"));
    record.projectId = recordText(map, QStringLiteral("projectId"));
    record.note = recordText(map, QStringLiteral("note"));
    return record;
}

} // namespace orvane
