/*
 * Reads a user's transaction history page by page and turns the stored maps into the texts, icons
 * and colours of its rows. fetchPageForUser yields raw maps with a cursor, parseRecords makes
 * filtered, sorted records of them, and the remaining functions derive display values from a
 * record, its note or a filter. Nothing is kept between calls: the caller holds the cursor and
 * passes in the current time. Token records are largely handed on to the token activity and colour
 * helpers, while records of other categories are worded here.
 */
#include "app/billing/billing_transaction_helper.h"

#include "app/ai/markup/conversation_context_helper.h"
#include "app/billing/billing_period.h"
#include "app/billing/billing_type_colors.h"
#include "app/billing/user_token_activity_helper.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/document_store.h"
#include "app/platform/backend/query.h"
#include "app/remote/crud_firestore.h"


#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <system_error>

namespace orvane {

namespace {

// Folds a missing text and a blank one into the same nullopt, so callers test once: "  " gives
// none, " Top-up " gives "Top-up".
std::optional<QString> helperTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

const QString kHelperDot = QStringLiteral(" \u00b7 ");

} // namespace

QCoro::Task<std::optional<FirestorePageResult>> BillingTransactionHelper::fetchPageForUser(
    std::shared_ptr<DocumentStore> store, std::optional<DocumentSnapshot> cursor, QString uid)
{
    // The cursor continues this exact order, so it must come from a page read with the same uid
    // and sorting.
    Query query = Query(AppConstant::transactionHistoryPath)
                      .where(QStringLiteral("userUid"), QueryOperator::Equal, uid)
                      .orderBy(QStringLiteral("createdAt"), true)
                      .limit(pageSize);
    // The cursor is exclusive: the previous page's lastDocument resumes with the document after
    // it, and no cursor starts at the newest.
    if (cursor)
        query = query.startAfterDocument(*cursor);
    const QuerySnapshot snapshot = co_await store->get(query);
    // Leaving here also keeps docs.last() below from running on an empty list.
    if (snapshot.isEmpty())
        co_return std::nullopt;
    FirestorePageResult page;
    for (const DocumentSnapshot &doc : snapshot.docs)
        page.docs.append(CRUDFirestore::documentMap(doc));
    page.lastDocument = snapshot.docs.last();
    // A full page is taken as a sign of more: 20 documents give true, 7 give false. With exactly
    // 40 in the history the second page still says true, and the third read comes back empty and
    // ends it.
    page.hasMore = snapshot.size() >= pageSize;
    co_return page;
}

QList<TokenTransactionRecord> BillingTransactionHelper::parseRecords(const QList<QVariantMap> &maps,
                                                                     const BillingTransactionFilterSelection &selection)
{
    QList<TokenTransactionRecord> records;
    for (const QVariantMap &map : maps) {
        // The try sits inside the loop, so a map that fromMap rejects costs that one row and the
        // rest of the page is still parsed.
        try {
            TokenTransactionRecord record = TokenTransactionRecord::fromMap(map);
            if (selection.matches(record))
                records.append(std::move(record));
        } catch (const std::exception &error) {
            log(QStringLiteral("BillingTransactionHelper: skip ledger row: ") +
                errorWithStack(QString::fromUtf8(error.what())));
        }
    }
    // Stable, so records with equal createdAt keep the order of the incoming maps.
    std::stable_sort(records.begin(), records.end(),
                     [](const TokenTransactionRecord &a, const TokenTransactionRecord &b) {
                         return a.createdAt > b.createdAt;
                     });
    return records;
}

std::optional<double> BillingTransactionHelper::effectiveUsdAmount(const TokenTransactionRecord &record)
{
    // A stored 0 or negative amount counts as missing and falls through to the note.
    if (record.usdAmount && *record.usdAmount > 0)
        return record.usdAmount;
    // Only inbound token records are searched for a price; a "$5" in the note of another record is
    // not taken as its amount.
    if (BillingTransactionFilter::isTokenInbound(record))
        return usdValueFromPurchaseNote(record.note);
    return std::nullopt;
}

std::optional<double> BillingTransactionHelper::usdValueFromPurchaseNote(const std::optional<QString> &note)
{
    if (!note)
        return std::nullopt;
    // The first "$" followed by digits, and at most two decimals after a
    // point; a scan of the note as it is (spaces around it change nothing),
    // since the accounting page reads this for every record.
    const QStringView t(*note);
    // False past the end, so the scan can look ahead without bound checks of its own. It takes
    // ASCII digits alone, which the narrowing to char further down relies on.
    const auto digitAt = [&t](qsizetype i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
    // A "$" with no digit behind it is passed over: in "US$ or $5" the first one fails and the
    // second gives 5.
    for (qsizetype at = t.indexOf(u'$'); at >= 0; at = t.indexOf(u'$', at + 1)) {
        qsizetype end = at + 1;
        while (digitAt(end))
            ++end;
        if (end == at + 1)
            continue;
        // The point counts only with a digit after it. In "$12.345" end stops at the point, moves
        // 2 past the "3" and 1 past the "4", leaving 12.34, cut and not rounded; in "$7." it stays
        // at the point and the value is 7.
        if (end < t.size() && t[end] == u'.' && digitAt(end + 1)) {
            end += 2;
            if (digitAt(end))
                ++end;
        }
        // Digits and a point only: read as plain characters, without the
        // locale machinery of a string conversion.
        char digits[64];
        // Leaves out the "$" itself: for "$12.34" at index 0, end is 6 and length 5.
        const qsizetype length = end - at - 1;
        // Without this branch a longer run of digits would be copied past the end of the buffer.
        if (length > qsizetype(sizeof digits)) {
            const double value = t.mid(at + 1, length).toDouble();
            return value > 0 ? std::optional<double>(value) : std::nullopt;
        }
        for (qsizetype i = 0; i < length; ++i)
            digits[i] = char(t[at + 1 + i].unicode());
        double value = 0;
        // from_chars gets an end pointer, so the buffer needs no terminating zero.
        if (std::from_chars(digits, digits + length, value).ec != std::errc())
            return std::nullopt;
        // The first amount decides even when it is zero: "$0 of $5" gives none.
        return value > 0 ? std::optional<double>(value) : std::nullopt;
    }
    return std::nullopt;
}

QString BillingTransactionHelper::iconForFilter(const BillingTransactionFilter &filter)
{
    if (filter.isAll())
        return QStringLiteral("grid_view");
    // Ids are tested before the category, whose token case has a single icon and could not tell
    // usage from purchase.
    if (filter.id == BillingTransactionFilter::tokenUsage().id)
        return QStringLiteral("smart_toy");
    if (filter.id == BillingTransactionFilter::tokenPurchase().id)
        return QStringLiteral("add_card");
    if (filter.id == BillingTransactionFilter::storeMaintenance().id)
        return QStringLiteral("storefront");
    // A filter without a category takes the token path to the icon at the end.
    switch (filter.category.value_or(TransactionCategory::token)) {
    case TransactionCategory::hosting: return QStringLiteral("cloud");
    case TransactionCategory::support: return QStringLiteral("support_agent");
    case TransactionCategory::deploy: return QStringLiteral("rocket_launch");
    case TransactionCategory::storeMaintenance: return QStringLiteral("storefront");
    case TransactionCategory::subscription: return QStringLiteral("autorenew");
    case TransactionCategory::storage: return QStringLiteral("sd_storage");
    case TransactionCategory::token: break;
    }
    return QStringLiteral("generating_tokens");
}

QString BillingTransactionHelper::iconFor(const TokenTransactionRecord &record)
{
    return iconForFilter(BillingTransactionFilter::displayFilterFor(record));
}

QString BillingTransactionHelper::titleFor(const TokenTransactionRecord &record)
{
    const std::optional<QString> note = helperTrimmed(record.note);
    if (record.category == TransactionCategory::token) {
        if (record.type == TokenTransactionType::credit) {
            // Any note beginning with these words is shortened to the plain title, so "token
            // purchase $10" reads "Token purchase"; a credit noted "Welcome gift" shows its note.
            if (!note || note->startsWith(QStringLiteral("token purchase"), Qt::CaseInsensitive))
                return QStringLiteral("Token purchase");
            return *note;
        }
        return UserTokenActivityHelper::titleFor(record);
    }
    // Without a note the type's wire name stands after the dot, so the label is not left with an
    // empty second half.
    return TransactionCategories::label(record.category) + kHelperDot +
           note.value_or(TokenTransactionTypes::toWire(record.type));
}

QString BillingTransactionHelper::subtitleFor(const TokenTransactionRecord &record, const QDateTime &now)
{
    if (record.category == TransactionCategory::token) {
        const QString wallet = UserTokenActivityHelper::subtitleFor(record, now);
        return record.paymentMethod ? PaymentMethods::label(*record.paymentMethod) + kHelperDot + wallet : wallet;
    }
    // Absent parts are left out before the join, so no stray dot appears: a record with neither
    // payment method nor note gives the time alone.
    QStringList parts{UserTokenActivityHelper::formatRelativeTime(record.createdAt, now)};
    if (record.paymentMethod)
        parts << PaymentMethods::label(*record.paymentMethod);
    if (const std::optional<QString> note = helperTrimmed(record.note))
        parts << *note;
    return parts.join(kHelperDot);
}

std::optional<QString> BillingTransactionHelper::tokenColumnLabel(const TokenTransactionRecord &record)
{
    // Tested ahead of the category, so a token record of 0 gives none as well.
    if (record.amount == 0)
        return std::nullopt;
    if (record.category == TransactionCategory::token)
        return UserTokenActivityHelper::signedAmountLabel(record);
    // The sign is written here, so the formatter gets the absolute value: -1500 goes in as 1500
    // behind a "-".
    return QLatin1String(record.amount < 0 ? "-" : "+") +
           ConversationContextHelper::_formatCompactNumber(std::llabs(record.amount));
}

quint32 BillingTransactionHelper::tokenColumnColor(const TokenTransactionRecord &record)
{
    if (record.category == TransactionCategory::token)
        return BillingTypeColors::amountColorFor(record);
    // Only a gain takes the category's colour; a loss or 0 takes the token accent.
    return record.amount > 0 ? BillingTypeColors::accentForCategory(record.category) : BillingTypeColors::tokenAccent;
}

std::optional<QString> BillingTransactionHelper::usdColumnLabel(const TokenTransactionRecord &record)
{
    const std::optional<double> usd = effectiveUsdAmount(record);
    if (!usd)
        return std::nullopt;
    return BillingConstantsHelper::formatUsd(*usd);
}

quint32 BillingTransactionHelper::usdColumnColor(const TokenTransactionRecord &)
{
    return 0xFFF2F2F2;
}

} // namespace orvane
