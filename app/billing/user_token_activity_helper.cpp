/*
 * Words a wallet record for display: a title, a subtitle and a signed amount. subtitleFor() joins
 * the relative time with the detail ledgerDetailFor() extracts from the note. The note goes to one
 * place or the other: credits and adjustments use it as their title, while AI debits take their
 * title from the model and leave the note to the detail.
 */
#include "app/billing/user_token_activity_helper.h"

#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/ai_model_catalog.h"

#include <QLocale>
#include <QRegularExpression>

#include <cstdlib>

namespace orvane {

namespace {

const QString kActivityLedgerPrefix = QStringLiteral("Orvane AI turn");

std::optional<QString> activityTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The stored id is migrated before the lookup, and an id the catalog does not know is shown
// itself, so a record keeps a model name.
std::optional<QString> activityModelLabel(const std::optional<QString> &modelTier)
{
    const std::optional<QString> tier = activityTrimmed(modelTier);
    if (!tier)
        return std::nullopt;
    const QString id = AiModelCatalog::migrateModelId(*tier);
    const std::optional<AiModelOption> model = AiModelCatalog::findById(id);
    return model ? model->label : id;
}

// Rewrites the counted words and copies the text between them unchanged; `from` marks the end of
// the last match. "input 12000, settled 2400" becomes "Charged — input 12K, turn total 2.4K".
QString activityFormatDetail(const QString &detail)
{
    static const QRegularExpression counted(
        QStringLiteral("\\b(input|output|continuation|meta|reconcile|settled)\\s+(\\d+)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = counted.globalMatch(detail);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += detail.mid(from, match.capturedStart() - from);
        const QString word = match.captured(1).toLower();
        out += (word == QLatin1String("settled") ? QStringLiteral("turn total") : word) + QLatin1Char(' ') +
               ConversationContextHelper::_formatCompactNumber(match.captured(2).toLongLong());
        from = match.capturedEnd();
    }
    out += detail.mid(from);
    return QStringLiteral("Charged \u2014 ") + out;
}

} // namespace

QString UserTokenActivityHelper::titleFor(const TokenTransactionRecord &record)
{
    const std::optional<QString> note = activityTrimmed(record.note);
    switch (record.type) {
    case TokenTransactionType::adjustment: return note.value_or(QStringLiteral("Balance adjustment"));
    case TokenTransactionType::credit: return note.value_or(QStringLiteral("Token purchase"));
    case TokenTransactionType::aiDebit: break;
    }
    const std::optional<QString> model = activityModelLabel(record.modelTier);
    return model ? QStringLiteral("AI turn \u00b7 ") + *model : QStringLiteral("AI turn");
}

std::optional<QString> UserTokenActivityHelper::ledgerDetailFor(const TokenTransactionRecord &record)
{
    const std::optional<QString> note = activityTrimmed(record.note);
    if (!note)
        return std::nullopt;
    QString detail;
    // A note with the ledger prefix gives a detail for any record type: "Orvane AI turn — input
    // 12000" leaves "input 12000" once the prefix and one dash are cut. Without the prefix only a
    // debit's note counts, since titleFor() already shows the others.
    if (note->startsWith(kActivityLedgerPrefix)) {
        detail = note->mid(kActivityLedgerPrefix.size()).trimmed();
        if (detail.startsWith(QChar(0x2014)) || detail.startsWith(QLatin1Char('-')))
            detail = detail.mid(1).trimmed();
    } else if (record.type == TokenTransactionType::aiDebit) {
        detail = *note;
    }
    if (detail.isEmpty())
        return std::nullopt;
    return activityFormatDetail(detail);
}

QString UserTokenActivityHelper::subtitleFor(const TokenTransactionRecord &record, const QDateTime &now)
{
    const QString when = formatRelativeTime(record.createdAt, now);
    const std::optional<QString> detail = ledgerDetailFor(record);
    return detail ? when + QStringLiteral(" \u00b7 ") + *detail : when;
}

QString UserTokenActivityHelper::formatRelativeTime(const QDateTime &time, const QDateTime &now)
{
    const qint64 seconds = time.secsTo(now);
    // A time later than `now` gives negative seconds and also lands here.
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral("h ago");
    const qint64 days = seconds / 86400;
    if (days < 7)
        return QString::number(days) + QStringLiteral("d ago");
    // Division drops the remainder, so 13 days read "1w ago" and 29 days "4w ago".
    if (days < 30)
        return QString::number(days / 7) + QStringLiteral("w ago");
    // The fixed locale keeps month names English whatever the system language.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.toLocalTime().date(), QStringLiteral("MMM d"));
}

QString UserTokenActivityHelper::signedAmountLabel(const TokenTransactionRecord &record)
{
    const bool minus = record.type == TokenTransactionType::aiDebit ||
                       (record.type == TokenTransactionType::adjustment && record.amount < 0);
    // The sign comes from `minus` alone; the absolute value keeps a negative adjustment from
    // showing two.
    return QLatin1String(minus ? "-" : "+") + ConversationContextHelper::_formatCompactNumber(std::llabs(record.amount));
}

} // namespace orvane
