#pragma once

#include "app/billing/subscription_model.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class TokenTransactionType { aiDebit, credit, adjustment };
enum class TransactionCategory { token, hosting, support, deploy, storeMaintenance, subscription, storage };
enum class PaymentMethod { visa, mastercard, amex, paypal, other };

namespace TokenTransactionTypes {
QString toWire(TokenTransactionType type);
// Exact: "credit" and "adjustment"; anything else, "Credit" too, an AI debit.
TokenTransactionType fromString(const QString &text);
QString debugText(TokenTransactionType type);
} // namespace TokenTransactionTypes

namespace TransactionCategories {
// Lower-cased; a missing or unknown category is a token movement.
TransactionCategory fromString(const std::optional<QString> &text);
QString filterIdSuffix(TransactionCategory category);
QString label(TransactionCategory category);
QString debugText(TransactionCategory category);
} // namespace TransactionCategories

namespace PaymentMethods {
PaymentMethod fromString(const QString &text);
QString label(PaymentMethod method);
QString debugText(PaymentMethod method);
} // namespace PaymentMethods

// One document of the wallet's history, as the billing and accounting pages
// read it.
struct TokenTransactionRecord {
    QString id;
    QString userUid;
    TokenTransactionType type = TokenTransactionType::aiDebit;
    qint64 amount = 0;
    QDateTime createdAt;
    TransactionCategory category = TransactionCategory::token;
    std::optional<SubscriptionType> subscriptionType;
    std::optional<double> usdAmount;
    std::optional<PaymentMethod> paymentMethod;
    std::optional<QString> subscriptionId;
    std::optional<QString> modelTier;
    std::optional<QString> projectId;
    std::optional<QString> note;

    // Throws std::invalid_argument when "createdAt" is not a store timestamp.
    static TokenTransactionRecord fromMap(const QVariantMap &map);
};

} // namespace orvane
