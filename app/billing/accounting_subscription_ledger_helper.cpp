/*
 * Adds the subscription payments a ledger lacks and tells first payments from renewals. For a
 * merge, the records are put in order newest first, each subscription's paid periods are stepped
 * through on the wall clock, and a period that no record covers goes into a plan, which is then
 * woven into the ordered records. To classify a payment, its subscription is looked up by id, or
 * else by category, project, amount and time, and the payment's time is compared with the
 * subscription's creation; a token purchase without a subscription falls back to the user's first
 * payment. The working structures hold pointers into the caller's lists, which must stay alive and
 * in place meanwhile.
 */
#include "app/billing/accounting_subscription_ledger_helper.h"

#include "app/billing/billing_transaction_helper.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// Absent, empty and all-space text come out alike as nullopt, so callers need a single test: " p1
// " gives "p1", "  " gives nothing.
std::optional<QString> ledgerTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The shortest text that reads back as the same double, "10.0" for a whole
// amount, as the back end writes amounts into notes.
QString ledgerAmountText(double value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length comes from the returned end pointer.
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // 10 is written as "10" and becomes "10.0"; 9.99 has its point already, and 1e+30 as well as
    // infinity and NaN stay as they are.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// The wall clock in the machine's zone, whole seconds. The zone is given as a
// QTimeZone: a plain local-time value asks the C library, which reads the
// zone file again on every call when TZ is unset.
std::pair<QDate, QTime> ledgerWallClock(const QDateTime &at, const QTimeZone &zone)
{
    const QDateTime local = at.timeSpec() == Qt::OffsetFromUTC ? at : at.toTimeZone(zone);
    const QTime time = local.time();
    // Building the time from three parts drops the milliseconds: 10:15:30.750 becomes 10:15:30.
    return {local.date(), QTime(time.hour(), time.minute(), time.second())};
}

constexpr qint64 kLedgerDayMs = 24LL * 60 * 60 * 1000;
constexpr qint64 kLedgerEpochJulianDay = 2440588; // 1 January 1970

} // namespace

// Wall-clock times of the machine's zone as instants with their offset
// fixed, by the zone's changes of offset read once: a date value in a zone
// looks the zone's rules up again for each value, and a merge makes
// thousands. A time within a day of a change, or outside the span read, is
// left to Qt, which also decides what a time in a gap or an overlap is.
struct AccountingSubscriptionLedgerHelper::ZoneClock {
    // A stretch of time with one offset. It begins at the UTC instant `fromMs` and lasts until the
    // next span begins, or until `untilMs` for the last one.
    struct Span {
        qint64 fromMs;
        qint64 offsetMs;
    };
    QTimeZone zone;
    // Ascending by instant and by wall clock alike. Left empty, it sends each lookup in fixed() to
    // Qt.
    std::vector<Span> spans;
    qint64 untilMs = 0;

    ZoneClock(const QTimeZone &zone, qint64 fromMs, qint64 toMs) : zone(zone)
    {
        // An empty range is a normal case: _planPayments passes one when no subscription has two
        // valid dates.
        if (!zone.isValid() || fromMs >= toMs)
            return;
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC);
        // The zone's transitions list changes only, so the offset already in force at the start
        // has to be asked for separately. Qt gives offsets in seconds.
        spans.push_back({fromMs, zone.offsetFromUtc(from) * 1000LL});
        for (const QTimeZone::OffsetData &change :
             zone.transitions(from, QDateTime::fromMSecsSinceEpoch(toMs, Qt::UTC))) {
            const qint64 at = change.atUtc.toMSecsSinceEpoch();
            // A change no later than the last span's start corrects that span's offset; pushing it
            // would leave a span of no length.
            if (at <= spans.back().fromMs)
                spans.back().offsetMs = change.offsetFromUtc * 1000LL;
            else if (at < toMs)
                spans.push_back({at, change.offsetFromUtc * 1000LL});
        }
        untilMs = toMs;
        // fixed() searches by wall-clock start, so those starts must rise. A span from 00:00 UTC
        // at +2h starts at 02:00 on the wall; if the next came at 00:30 UTC with +1h, it would
        // start at 01:30, before it. The spans are then dropped and Qt does all the work, slower
        // but with the same meaning.
        for (size_t i = 1; i < spans.size(); ++i) {
            if (spans[i].fromMs + spans[i].offsetMs <= spans[i - 1].fromMs + spans[i - 1].offsetMs) {
                spans.clear();
                return;
            }
        }
    }

    // `date` and `time` become the wall clock the zone makes of them.
    PeriodStart fixed(QDate &date, QTime &time) const
    {
        // The wall clock counted in milliseconds as if it were UTC. For 1 January 1970, 02:00 at
        // +1h this is 7,200,000; taking off the offset of 3,600,000 gives the instant 3,600,000.
        const qint64 wall = (date.toJulianDay() - kLedgerEpochJulianDay) * kLedgerDayMs + time.msecsSinceStartOfDay();
        // Finds the first span that starts after the time; the one before it holds the time. There
        // is none before it when the time precedes the range or the spans are empty.
        const auto after = std::upper_bound(spans.begin(), spans.end(), wall, [](qint64 value, const Span &span) {
            return value < span.fromMs + span.offsetMs;
        });
        if (after != spans.begin()) {
            const Span &span = *(after - 1);
            const qint64 until = (after == spans.end() ? untilMs : after->fromMs) + span.offsetMs;
            // Skipped and repeated times lie close to a change of offset, so a full day's distance
            // from both ends of the span leaves one possible answer.
            if (wall - kLedgerDayMs >= span.fromMs + span.offsetMs && wall + kLedgerDayMs < until)
                return {wall - span.offsetMs, int(span.offsetMs / 1000)};
        }
        const QDateTime zoned(date, time, zone);
        date = zoned.date();
        time = zoned.time();
        return {zoned.toMSecsSinceEpoch(), zoned.offsetFromUtc()};
    }
};

QDateTime AccountingSubscriptionLedgerHelper::PeriodStart::dateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetSeconds);
}

// The records that can pay for a subscription's period, ordered by time, so
// that the ones near an instant are one binary search away. A record pays
// for a period by naming the subscription, or by its dollars and a category
// some subscription has: AI usage and token purchases, most of a ledger,
// are left out unless they name one.
struct AccountingSubscriptionLedgerHelper::SortedLedger {
    // Points into the list the ledger was built from; nothing is copied but the two values
    // compared for each period.
    struct Entry {
        qint64 ms;
        const TokenTransactionRecord *record;
        // Read once: a purchase's amount may have to be parsed from its note.
        std::optional<double> usd;
        std::optional<QString> project;
    };
    std::vector<Entry> entries;
    // The entries' instants apart, so that a search reads them alone.
    std::vector<qint64> instants;

    // Oldest first, as the searches need.
    explicit SortedLedger(const std::vector<TimedRecord> &newestFirst)
    {
        // The input must be newest first; walking it backwards gives the ascending instants that
        // lower_bound relies on.
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
            const TokenTransactionRecord &record = *it->record;
            const bool named = record.subscriptionId && !record.subscriptionId->isEmpty();
            if (!named && !mayMatchACategory(record))
                continue;
            std::optional<double> usd = BillingTransactionHelper::effectiveUsdAmount(record);
            // Without a dollar amount a record can pay for a period by naming the subscription and
            // in no other way.
            if (!named && !usd)
                continue;
            entries.push_back({it->ms, &record, usd, ledgerTrimmed(record.projectId)});
            instants.push_back(it->ms);
        }
    }

    // Whether the record has a category _matchesSubscriptionCategory can
    // accept for any subscription's category.
    static bool mayMatchACategory(const TokenTransactionRecord &record)
    {
        switch (record.category) {
        case TransactionCategory::hosting:
        case TransactionCategory::support:
        case TransactionCategory::storage:
        case TransactionCategory::storeMaintenance: return true;
        default: break;
        }
        // A record filed under another category still qualifies by its subscription type.
        return record.subscriptionType == SubscriptionType::support ||
               record.subscriptionType == SubscriptionType::deployMaintenance;
    }
};

// Domain subscriptions share the hosting category, so their payments are told apart from hosting
// ones by id, project, amount or time, not by category. The return after the switch serves values
// outside the enum.
TransactionCategory AccountingSubscriptionLedgerHelper::categoryFor(SubscriptionType type)
{
    switch (type) {
    case SubscriptionType::hosting: return TransactionCategory::hosting;
    case SubscriptionType::support: return TransactionCategory::support;
    case SubscriptionType::deployMaintenance: return TransactionCategory::storeMaintenance;
    case SubscriptionType::gitStorage: return TransactionCategory::storage;
    case SubscriptionType::domain: return TransactionCategory::hosting;
    }
    return TransactionCategory::hosting;
}

bool AccountingSubscriptionLedgerHelper::_near(const QDateTime &a, const QDateTime &b)
{
    // The window is inclusive and reaches equally far to both sides.
    return std::llabs(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()) <= kMatchWindowMs;
}

QDate AccountingSubscriptionLedgerHelper::_advance(const QDate &from, BillingPeriod period)
{
    // The overflowing day rolls into the next month: QDate::addMonths would
    // clamp 31 January to 28 February instead.
    int year = 0;
    int month = 0;
    int day = 0;
    from.getDate(&year, &month, &day);
    if (period == BillingPeriod::yearly) {
        ++year;
    } else if (++month > 12) {
        month = 1;
        ++year;
    }
    // Counting days from the first of the month lets the excess spill over: 31 January becomes 1
    // February plus 30 days, 3 March in a common year. Yearly, 29 February 2024 becomes 1 March
    // 2025.
    return QDate(year, month, 1).addDays(day - 1);
}

QList<QDateTime> AccountingSubscriptionLedgerHelper::paidPeriodStarts(const QDateTime &createdAt,
                                                                     BillingPeriod period,
                                                                     const QDateTime &renewDate)
{
    // Tested before the clock is built, because its range is computed from both dates.
    if (!createdAt.isValid() || !renewDate.isValid())
        return {};
    const ZoneClock clock(QTimeZone::systemTimeZone(), createdAt.toMSecsSinceEpoch() - kClockMarginMs,
                          renewDate.toMSecsSinceEpoch() + kClockMarginMs);
    QList<QDateTime> starts;
    for (const PeriodStart &start : _paidPeriodStarts(createdAt, period, renewDate, clock))
        starts.append(start.dateTime());
    return starts;
}

// The first start is the creation itself, the renewal date is excluded: monthly from 15 January
// with renewal on 15 April at the same time gives 15 January, 15 February and 15 March. A renewal
// at or before the creation gives no periods.
std::vector<AccountingSubscriptionLedgerHelper::PeriodStart> AccountingSubscriptionLedgerHelper::_paidPeriodStarts(
    const QDateTime &createdAt, BillingPeriod period, const QDateTime &renewDate, const ZoneClock &clock)
{
    std::vector<PeriodStart> starts;
    if (!createdAt.isValid() || !renewDate.isValid())
        return starts;
    auto [date, time] = ledgerWallClock(createdAt, clock.zone);
    auto [endDate, endTime] = ledgerWallClock(renewDate, clock.zone);
    // The end goes through the same rounding to seconds and the same clock as the starts, so that
    // a start on the renewal's wall-clock time compares equal and is left out.
    const qint64 end = clock.fixed(endDate, endTime).ms;
    while (true) {
        // `date` and `time` are passed by reference: if the zone moves a skipped time, later
        // periods go on from the moved time.
        const PeriodStart fixed = clock.fixed(date, time);
        if (fixed.ms >= end)
            break;
        starts.push_back(fixed);
        // Bounds the loop when the renewal date lies far ahead; the earliest periods are the ones
        // kept.
        if (starts.size() >= size_t(kMaxPaidPeriods))
            break;
        // Steps from the previous start, not from the creation, so a day that has rolled over
        // stays: 31 January, 3 March, 3 April in a common year.
        date = _advance(date, period);
    }
    return starts;
}

// Makes the part that all of a subscription's added payments share. The id is still a prefix and
// the time is unset; PaymentPlan::appendTo completes both for each period.
TokenTransactionRecord AccountingSubscriptionLedgerHelper::_syntheticPayment(TransactionCategory category,
                                                                            const SubscriptionModel &subscription)
{
    TokenTransactionRecord record;
    record.id = QStringLiteral("accounting_sub_") + subscription.id;
    record.userUid = subscription.userUid;
    record.type = TokenTransactionType::credit;
    record.amount = 0;
    record.category = category;
    record.subscriptionType = subscription.type;
    record.usdAmount = subscription.usdAmount;
    record.subscriptionId = subscription.id;
    record.projectId = subscription.projectId;
    // The subscription's own note wins even when it is empty. Otherwise the text is the type's
    // label and the price, ending in "$10.0" for a price of 10.
    record.note = subscription.note ? *subscription.note
                                    : SubscriptionTypes::label(subscription.type) + QStringLiteral(" \u2014 $") +
                                          ledgerAmountText(subscription.usdAmount);
    return record;
}

bool AccountingSubscriptionLedgerHelper::_matchesSubscriptionCategory(const TokenTransactionRecord &record,
                                                                      TransactionCategory category,
                                                                      const SubscriptionModel &subscription)
{
    if (category == TransactionCategory::storeMaintenance)
        return BillingTransactionFilter::isStoreMaintenanceRecord(record);
    // A support subscription also accepts a record that has the support type but another category.
    return record.category == category ||
           (subscription.type == SubscriptionType::support &&
            record.subscriptionType == SubscriptionType::support);
}

// What a period's payment has to match, read once per subscription.
struct AccountingSubscriptionLedgerHelper::Wanted {
    // A reference, so a Wanted must not outlive the subscription it was made from.
    const SubscriptionModel &subscription;
    TransactionCategory category;
    std::optional<QString> project;
    // A record naming a trimmed id is among the subscription's payments
    // already; only an id with spaces around it is compared as it is.
    bool untrimmedId;
};

// Looks in two places. `paid` holds the times of payments that belong to the subscription, where
// closeness in time is enough whatever the amount; after that, records from the whole ledger near
// the start are tested for amount, category and project.
bool AccountingSubscriptionLedgerHelper::_ledgerCoversPayment(const QList<qint64> &paid, const Wanted &wanted,
                                                              const SortedLedger &ledger, qint64 startMs)
{
    for (const qint64 at : paid) {
        if (std::llabs(at - startMs) <= kMatchWindowMs)
            return true;
    }
    const SubscriptionModel &subscription = wanted.subscription;
    // Jumps to the first record inside the window; the loop ends at the first one past it. Both
    // ends are inclusive, as in the test on `paid`.
    const auto from = std::lower_bound(ledger.instants.begin(), ledger.instants.end(), startMs - kMatchWindowMs);
    // Any record that pays for the period will do, so the order is free.
    for (size_t i = size_t(from - ledger.instants.begin());
         i < ledger.instants.size() && ledger.instants[i] <= startMs + kMatchWindowMs; ++i) {
        const SortedLedger::Entry &entry = ledger.entries[i];
        const TokenTransactionRecord &record = *entry.record;
        if (wanted.untrimmedId && record.subscriptionId && !record.subscriptionId->isEmpty() &&
            *record.subscriptionId == subscription.id)
            return true;
        if (!entry.usd || std::abs(*entry.usd - subscription.usdAmount) > kAmountTolerance)
            continue;
        if (!_matchesSubscriptionCategory(record, wanted.category, subscription))
            continue;
        // A project missing on either side does not rule the record out; two different projects
        // do.
        if (!wanted.project || !entry.project || *wanted.project == *entry.project)
            return true;
    }
    return false;
}

// The periods no record pays for, newest first (one instant: in the order
// found), each naming its subscription's payment.
struct AccountingSubscriptionLedgerHelper::PaymentPlan {
    struct Period {
        PeriodStart start;
        // An index into `payments`, not a pointer, since that vector may move its elements as it
        // grows.
        qsizetype payment;
    };
    std::vector<Period> periods;
    // Every period's payment of a subscription is the same but for its id
    // and time.
    std::vector<TokenTransactionRecord> payments;

    void appendTo(QList<TokenTransactionRecord> &into, const Period &period) const
    {
        // The copy's id is the shared prefix until the start in milliseconds is attached:
        // subscription "s1" and start 1700000000000 give "accounting_sub_s1_1700000000000". The
        // same subscription and start therefore get the same id on each merge.
        TokenTransactionRecord &added = into.emplaceBack(payments[size_t(period.payment)]);
        // The longest qint64 takes 20 characters, sign included, so the conversion cannot run out
        // of room.
        char digits[24];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, period.start.ms);
        QString id;
        id.reserve(added.id.size() + 1 + qsizetype(written.ptr - digits));
        id.append(added.id);
        id.append(QLatin1Char('_'));
        id.append(QLatin1String(digits, qsizetype(written.ptr - digits)));
        added.id = std::move(id);
        added.createdAt = period.start.dateTime();
    }
};

// Collects the times of payments that name a subscription, then walks each subscription's periods
// and plans those left uncovered. `newestFirst` must be in that order, as SortedLedger depends on
// it.
AccountingSubscriptionLedgerHelper::PaymentPlan AccountingSubscriptionLedgerHelper::_planPayments(
    const std::vector<TimedRecord> &newestFirst, const QList<SubscriptionModel> &subscriptions)
{
    PaymentPlan plan;
    const SortedLedger sorted(newestFirst);
    QHash<QString, QList<qint64>> groups;
    for (const SortedLedger::Entry &entry : sorted.entries) {
        if (const std::optional<QString> id = ledgerTrimmed(entry.record->subscriptionId))
            groups[*id].append(entry.ms);
    }
    // The range starts inside out, so the first valid subscription sets both ends and later ones
    // widen it. One clock over the whole range means the zone's changes are read once, not per
    // subscription.
    qint64 fromMs = std::numeric_limits<qint64>::max();
    qint64 toMs = std::numeric_limits<qint64>::min();
    for (const SubscriptionModel &subscription : subscriptions) {
        if (subscription.createdAt.isValid() && subscription.renewDate.isValid()) {
            fromMs = std::min(fromMs, subscription.createdAt.toMSecsSinceEpoch() - kClockMarginMs);
            toMs = std::max(toMs, subscription.renewDate.toMSecsSinceEpoch() + kClockMarginMs);
        }
    }
    const ZoneClock clock(QTimeZone::systemTimeZone(), fromMs, toMs);
    for (const SubscriptionModel &subscription : subscriptions) {
        // Written as a negation so that NaN is skipped along with zero and negative prices.
        if (!(subscription.usdAmount > 0))
            continue;
        const TransactionCategory category = categoryFor(subscription.type);
        const std::vector<PeriodStart> starts =
            _paidPeriodStarts(subscription.createdAt, subscription.period, subscription.renewDate, clock);
        if (starts.empty())
            continue;
        // Creates an empty list for a subscription that no record names. The reference stays good
        // because the hash is not touched again until the next subscription.
        QList<qint64> &paid = groups[subscription.id];
        const Wanted wanted{subscription, category, ledgerTrimmed(subscription.projectId),
                            subscription.id != subscription.id.trimmed()};
        bool any = false;
        for (const PeriodStart &start : starts) {
            if (_ledgerCoversPayment(paid, wanted, sorted, start.ms))
                continue;
            // The index is the place the shared payment will take once it is pushed after the
            // loop. Pushing it earlier, or pushing another in between, would make the periods name
            // the wrong payment.
            plan.periods.push_back({start, qsizetype(plan.payments.size())});
            // A planned start counts as paid from here on, so a start within its window, also from
            // a second entry with the same subscription id, is not planned again.
            paid.append(start.ms);
            any = true;
        }
        if (any)
            plan.payments.push_back(_syntheticPayment(category, subscription));
    }
    std::stable_sort(plan.periods.begin(), plan.periods.end(),
                     [](const PaymentPlan::Period &a, const PaymentPlan::Period &b) {
                         return a.start.ms > b.start.ms;
                     });
    return plan;
}

// Walks two newest-first sequences side by side. With records at 300, 200 and 100 and a planned
// period at 200, the result is 300, 200, the planned payment, 100. `take` decides whether a record
// is copied or moved into the result.
template<typename Take>
QList<TokenTransactionRecord> AccountingSubscriptionLedgerHelper::_mergePlanned(
    const std::vector<TimedRecord> &newestFirst, const PaymentPlan &plan, Take take)
{
    // The ledger's record first on an equal instant, as sorting the two
    // lists joined would place them.
    QList<TokenTransactionRecord> merged;
    merged.reserve(qsizetype(newestFirst.size() + plan.periods.size()));
    size_t next = 0;
    for (const PaymentPlan::Period &period : plan.periods) {
        while (next < newestFirst.size() && newestFirst[next].ms >= period.start.ms)
            take(merged, newestFirst[next++]);
        plan.appendTo(merged, period);
    }
    while (next < newestFirst.size())
        take(merged, newestFirst[next++]);
    return merged;
}

// Returns pointers to the lists' records with their instants read once, so that sorting moves
// small pairs and not whole records.
std::vector<AccountingSubscriptionLedgerHelper::TimedRecord> AccountingSubscriptionLedgerHelper::_timedNewestFirst(
    std::initializer_list<const QList<TokenTransactionRecord> *> lists)
{
    const auto newer = [](const TimedRecord &a, const TimedRecord &b) { return a.ms > b.ms; };
    // Each list ordered on its own, then merged: lists mostly come sorted
    // one way or the other, and the merge keeps an earlier list's record
    // first on an equal instant, as sorting them joined would.
    std::vector<TimedRecord> timed;
    std::vector<TimedRecord> one;
    for (const QList<TokenTransactionRecord> *list : lists) {
        one.clear();
        one.reserve(size_t(list->size()));
        for (const TokenTransactionRecord &record : *list)
            one.push_back({record.createdAt.toMSecsSinceEpoch(), &record});
        if (!std::is_sorted(one.begin(), one.end(), newer)) {
            // Oldest first without equal instants is newest first reversed.
            const bool rising = std::adjacent_find(one.begin(), one.end(), [](const TimedRecord &a, const TimedRecord &b) {
                                    return a.ms >= b.ms;
                                }) == one.end();
            if (rising)
                std::reverse(one.begin(), one.end());
            else
                std::stable_sort(one.begin(), one.end(), newer);
        }
        if (timed.empty()) {
            timed.swap(one);
            continue;
        }
        if (one.empty())
            continue;
        std::vector<TimedRecord> joined;
        joined.reserve(timed.size() + one.size());
        // std::merge takes from the first range on a tie, so the lists gathered so far have to be
        // passed first.
        std::merge(timed.begin(), timed.end(), one.begin(), one.end(), std::back_inserter(joined), newer);
        timed.swap(joined);
    }
    return timed;
}

// With no subscriptions, or no period to add, the ledger comes back in the order it was given; the
// newest-first order is certain only when payments are added. Taking it by value lets a caller
// move its list in.
QList<TokenTransactionRecord> AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(
    QList<TokenTransactionRecord> ledger, const QList<SubscriptionModel> &subscriptions)
{
    if (subscriptions.isEmpty())
        return ledger;
    const std::vector<TimedRecord> timed = _timedNewestFirst({&std::as_const(ledger)});
    const PaymentPlan plan = _planPayments(timed, subscriptions);
    if (plan.periods.empty())
        return ledger;
    // A ledger handed over gives up its records.
    if (ledger.isDetached()) {
        // `timed` points into the ledger's storage. On a list that shares its data, data() would
        // make a copy and the pointer differences below would no longer be indexes; the
        // isDetached() test rules that out.
        TokenTransactionRecord *own = ledger.data();
        const TokenTransactionRecord *first = own;
        return _mergePlanned(timed, plan, [&](QList<TokenTransactionRecord> &into, const TimedRecord &at) {
            // Each record occurs once in `timed`, so none is moved from twice.
            into.append(std::move(own[at.record - first]));
        });
    }
    return _mergePlanned(timed, plan, [](QList<TokenTransactionRecord> &into, const TimedRecord &at) {
        into.append(*at.record);
    });
}

// Unlike mergeLedgerWithSubscriptions, the result is ordered newest first even when nothing is
// added. On an equal instant a credit comes before a usage record.
QList<TokenTransactionRecord> AccountingSubscriptionLedgerHelper::mergeJoinedLedger(
    const QList<TokenTransactionRecord> &credits, const QList<TokenTransactionRecord> &usage,
    const QList<SubscriptionModel> &subscriptions)
{
    const std::vector<TimedRecord> timed = _timedNewestFirst({&credits, &usage});
    const PaymentPlan plan = subscriptions.isEmpty() ? PaymentPlan() : _planPayments(timed, subscriptions);
    return _mergePlanned(timed, plan, [](QList<TokenTransactionRecord> &into, const TimedRecord &at) {
        into.append(*at.record);
    });
}

void AccountingSubscriptionLedgerHelper::sortNewestFirst(QList<TokenTransactionRecord> &records)
{
    // Reading through a const reference keeps operator[] from detaching a shared list.
    const QList<TokenTransactionRecord> &read = records;
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(read.size()));
    for (qsizetype i = 0; i < read.size(); ++i)
        order.emplace_back(read[i].createdAt.toMSecsSinceEpoch(), i);
    const auto newer = [](const auto &a, const auto &b) { return a.first > b.first; };
    // Lists mostly come sorted already: then a stable sort changes nothing.
    if (std::is_sorted(order.begin(), order.end(), newer))
        return;
    std::stable_sort(order.begin(), order.end(), newer);
    QList<TokenTransactionRecord> out;
    out.reserve(read.size());
    // A list shared with its caller is read, not detached first for moving.
    if (records.isDetached()) {
        // `order` names each position once, so no record is read after it was moved.
        for (const auto &entry : order)
            out.append(std::move(records[entry.second]));
    } else {
        for (const auto &entry : order)
            out.append(read[entry.second]);
    }
    records = std::move(out);
}

// Keeps pointers to the subscriptions, so the list must outlive the index and stay unchanged.
AccountingSubscriptionLedgerHelper::SubscriptionIndex::SubscriptionIndex(
    const QList<SubscriptionModel> &subscriptions)
{
    entries.reserve(size_t(subscriptions.size()));
    for (const SubscriptionModel &subscription : subscriptions) {
        // The size before the push is the position the entry is about to get, so positions within
        // a category ascend in list order.
        byCategory[int(categoryFor(subscription.type))].push_back(qsizetype(entries.size()));
        entries.push_back({&subscription, subscription.createdAt.toMSecsSinceEpoch(),
                           ledgerTrimmed(subscription.projectId)});
        // Of several subscriptions with one id, the first in the list is the one found.
        if (!byId.contains(subscription.id))
            byId.insert(subscription.id, &subscription);
    }
}

// An id on the record settles the matter alone: if no subscription has it, the answer is null and
// no match by amount or time is tried.
const SubscriptionModel *AccountingSubscriptionLedgerHelper::_subscriptionFor(const SubscriptionIndex &subscriptions,
                                                                             const TokenTransactionRecord &record)
{
    if (const std::optional<QString> id = ledgerTrimmed(record.subscriptionId))
        return subscriptions.byId.value(*id, nullptr);
    static const std::vector<qsizetype> none;
    const auto positions = [&](TransactionCategory category) -> const std::vector<qsizetype> & {
        const auto found = subscriptions.byCategory.constFind(int(category));
        return found == subscriptions.byCategory.constEnd() ? none : *found;
    };
    // The subscriptions of the record's category, and a store maintenance
    // payment's by its type, in list order: the first near one wins, else
    // the first that started before the payment's window ended.
    const std::vector<qsizetype> &own = positions(record.category);
    const std::vector<qsizetype> &maintenance =
        record.category != TransactionCategory::storeMaintenance &&
                record.subscriptionType == SubscriptionType::deployMaintenance
            ? positions(TransactionCategory::storeMaintenance)
            : none;
    if (own.empty() && maintenance.empty())
        return nullptr;
    const std::optional<QString> recordProject = ledgerTrimmed(record.projectId);
    const std::optional<double> usd = BillingTransactionHelper::effectiveUsdAmount(record);
    const qint64 at = record.createdAt.toMSecsSinceEpoch();
    const SubscriptionModel *candidate = nullptr;
    auto a = own.begin();
    auto b = maintenance.begin();
    while (a != own.end() || b != maintenance.end()) {
        // Merges two ascending lists of positions by taking the lower one, so the subscriptions
        // are visited in list order as though they were in a single list.
        const bool takeOwn = b == maintenance.end() || (a != own.end() && *a < *b);
        const SubscriptionIndex::Entry &entry = subscriptions.entries[size_t(takeOwn ? *a++ : *b++)];
        // A project or an amount the record lacks does not exclude a subscription; a known one
        // that differs does.
        if (recordProject && entry.project && *recordProject != *entry.project)
            continue;
        if (usd && std::abs(*usd - entry.subscription->usdAmount) > kAmountTolerance)
            continue;
        if (std::llabs(at - entry.createdMs) <= kMatchWindowMs)
            return entry.subscription;
        // Held back, not returned, because a later subscription may have started near the payment.
        // A payment inside the second subscription's window goes to the second, even if the first
        // already fits as an earlier one.
        if (!candidate && at > entry.createdMs - kMatchWindowMs)
            candidate = entry.subscription;
    }
    return candidate;
}

std::optional<SubscriptionPaymentKind> AccountingSubscriptionLedgerHelper::paymentKind(
    const QList<SubscriptionModel> &subscriptions, const TokenTransactionRecord &record)
{
    // Indexes all subscriptions for this one record; for many records, build the index once and
    // call paymentKindAmong.
    return paymentKindAmong(SubscriptionIndex(subscriptions), record);
}

std::optional<SubscriptionPaymentKind> AccountingSubscriptionLedgerHelper::paymentKindAmong(
    const SubscriptionIndex &subscriptions, const TokenTransactionRecord &record)
{
    const SubscriptionModel *subscription = _subscriptionFor(subscriptions, record);
    if (!subscription)
        return std::nullopt;
    // Within the match window around the creation it is the first payment, otherwise a renewal. No
    // matching subscription gives nullopt, which leaves the choice to the caller.
    return _near(record.createdAt, subscription->createdAt) ? SubscriptionPaymentKind::initial
                                                           : SubscriptionPaymentKind::renewal;
}

QHash<QString, QString> AccountingSubscriptionLedgerHelper::firstPaymentIdsByUser(
    const QList<TokenTransactionRecord> &records)
{
    QList<const TokenTransactionRecord *> pointers;
    pointers.reserve(records.size());
    for (const TokenTransactionRecord &record : records)
        pointers.append(&record);
    return firstPaymentIdsByUser(pointers);
}

QHash<QString, QString> AccountingSubscriptionLedgerHelper::firstPaymentIdsByUser(
    const QList<const TokenTransactionRecord *> &records)
{
    QHash<QString, const TokenTransactionRecord *> first;
    for (const TokenTransactionRecord *pointer : records) {
        const TokenTransactionRecord &record = *pointer;
        const QString user = record.userUid.trimmed();
        if (user.isEmpty())
            continue;
        // A user not seen before gets a null pointer here, and writing through the reference
        // updates the hash without a second lookup.
        const TokenTransactionRecord *&held = first[user];
        if (!held) {
            held = &record;
            continue;
        }
        const qint64 at = record.createdAt.toMSecsSinceEpoch();
        const qint64 heldAt = held->createdAt.toMSecsSinceEpoch();
        // On an equal instant the smaller id wins, so the result does not depend on the order of
        // the records.
        if (at < heldAt || (at == heldAt && record.id < held->id))
            held = &record;
    }
    QHash<QString, QString> ids;
    for (auto it = first.constBegin(); it != first.constEnd(); ++it)
        ids.insert(it.key(), it.value()->id);
    return ids;
}

SubscriptionPaymentKind AccountingSubscriptionLedgerHelper::tokenPurchaseKind(
    const QList<TokenTransactionRecord> &pool, const std::optional<QHash<QString, QString>> &firstPaymentIds,
    const QList<SubscriptionModel> &subscriptions, const TokenTransactionRecord &record)
{
    // `pool` is read only when no ids are handed in; an empty hash counts as handed in.
    return tokenPurchaseKindAmong(firstPaymentIds ? *firstPaymentIds : firstPaymentIdsByUser(pool),
                                  SubscriptionIndex(subscriptions), record);
}

SubscriptionPaymentKind AccountingSubscriptionLedgerHelper::tokenPurchaseKindAmong(
    const QHash<QString, QString> &firstPaymentIds, const SubscriptionIndex &subscriptions,
    const TokenTransactionRecord &record)
{
    if (const std::optional<SubscriptionPaymentKind> kind = paymentKindAmong(subscriptions, record))
        return *kind;
    // Without a subscription, a purchase is a renewal if the user's first payment is known and is
    // a different record. A blank or unknown user therefore gives an initial payment.
    const auto found = firstPaymentIds.constFind(record.userUid.trimmed());
    return found != firstPaymentIds.constEnd() && *found != record.id ? SubscriptionPaymentKind::renewal
                                                                      : SubscriptionPaymentKind::initial;
}

bool AccountingSubscriptionLedgerHelper::showsNewRenewSplit(const BillingTransactionFilter &filter)
{
    // Built on the first call and kept. Filters are compared by id, so the other fields play no
    // part.
    static const QList<QString> split{
        BillingTransactionFilter::storeMaintenance().id,
        BillingTransactionFilter::tokenPurchase().id,
        BillingTransactionFilter::forCategory(TransactionCategory::hosting).id,
        BillingTransactionFilter::forCategory(TransactionCategory::support).id,
        BillingTransactionFilter::forCategory(TransactionCategory::deploy).id,
        BillingTransactionFilter::forCategory(TransactionCategory::storage).id,
    };
    return split.contains(filter.id);
}

} // namespace orvane
