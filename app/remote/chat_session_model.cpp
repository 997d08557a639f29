/*
 * Converts a chat between its typed form and a QVariantMap, in a document form and a local cache
 * form that treat dates differently. fromMap reads the fields through small helpers that share one
 * rule: an absent value gives a default, while a present value of the wrong kind throws. toMap
 * leaves some empty fields out and relies on those defaults to bring them back on the next read.
 * copyWith lays a set of optional changes over a full copy, and toString prints the document form.
 */
#include "app/remote/chat_session_model.h"

#include "app/core/map_readers.h"
#include "app/remote/message_doc_json.h"

namespace orvane {
namespace {

const QString kChatReader = QStringLiteral("ChatSessionModel.fromMap");

// QVariantMap::value gives an invalid QVariant for a missing key, so a missing key and a stored
// null go through the same test.
bool chatAbsent(const QVariantMap &map, const QString &key)
{
    return MessageDocJson::isNull(map.value(key));
}

// The type is checked before toString because QVariant would quietly turn a number into text: 42
// stored under "title" throws here instead of becoming "42".
QString chatText(const QVariantMap &map, const QString &key, const QString &fallback)
{
    if (chatAbsent(map, key))
        return fallback;
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        throw MessageDocJson::typeError(kChatReader, key, QStringLiteral("a text"));
    return value.toString();
}

// The text form of any value; null reads as the empty text.
QString chatAnyText(const QVariantMap &map, const QString &key)
{
    return chatAbsent(map, key) ? QString() : MessageDocJson::valueText(map.value(key));
}

// Truncate lets a number with a fraction pass as a whole one, so 12.9 reads as 12. A value that
// yields no integer throws and never falls back to 0.
qint64 chatInteger(const QVariantMap &map, const QString &key)
{
    if (chatAbsent(map, key))
        return 0;
    const auto whole = integerFromNumber(map.value(key), IntegerFromReal::Truncate);
    if (!whole)
        throw MessageDocJson::typeError(kChatReader, key, QStringLiteral("a number"));
    return *whole;
}

// One element that is not a text rejects the whole list; the elements gathered before it are lost
// with the exception.
QStringList chatTextList(const QVariantMap &map, const QString &key)
{
    if (chatAbsent(map, key))
        return {};
    const auto list = readList(map, key);
    if (!list)
        throw MessageDocJson::typeError(kChatReader, key, QStringLiteral("a list"));
    QStringList texts;
    for (const QVariant &element : *list) {
        if (element.typeId() != QMetaType::QString)
            throw MessageDocJson::typeError(kChatReader, key, QStringLiteral("a list of texts"));
        texts.append(element.toString());
    }
    return texts;
}

// Checks only that the value is an object. Its contents are carried along unchecked, and
// readHarnessCheckpoint interprets the checkpoint later.
QVariantMap chatObject(const QVariantMap &map, const QString &key)
{
    if (chatAbsent(map, key))
        return {};
    const auto object = readMap(map, key);
    if (!object)
        throw MessageDocJson::typeError(kChatReader, key, QStringLiteral("an object"));
    return *object;
}

bool chatFlag(const QVariantMap &map, const QString &key)
{
    if (chatAbsent(map, key))
        return false;
    const auto flag = readBool(map, key);
    if (!flag)
        throw MessageDocJson::typeError(kChatReader, key, QStringLiteral("a truth value"));
    return *flag;
}

// A missing date becomes the moment of reading, so two reads of the same map can give chats that
// do not compare equal.
PreciseDateTime chatRequiredDate(const QVariantMap &map, const QString &key, bool forLocalCache)
{
    if (chatAbsent(map, key))
        return PreciseDateTime::now();
    return MessageDocJson::readDate(map.value(key), forLocalCache, kChatReader, key);
}

// Accepts more than the required dates: a timestamp in a document, a
// parsable text in either form; anything else is no date.
std::optional<PreciseDateTime> chatOptionalDate(const QVariant &value, bool forLocalCache)
{
    // In the local form a Timestamp value is not accepted and ends up as no date; only text counts
    // there.
    if (!forLocalCache && value.userType() == qMetaTypeId<Timestamp>())
        return PreciseDateTime::fromTimestamp(value.value<Timestamp>());
    // Empty text is held back from the parser and simply means no date.
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        return PreciseDateTime::parseIso(value.toString());
    return std::nullopt;
}

} // namespace

// One positive count is enough: 0, 0, 5, 0 is present, four zeros are not. fromMap and toMap both
// ask this, so an all-zero usage is neither loaded nor stored.
bool ChatSessionModel::isUsagePresent(const AiCursorUsage &usage)
{
    return usage.inputTokens > 0 || usage.outputTokens > 0 || usage.cacheReadTokens > 0 ||
           usage.cacheWriteTokens > 0;
}

// The first bad value throws out of the function, so a caller gets a complete chat or none, never
// a half-filled one.
ChatSessionModel ChatSessionModel::fromMap(const QVariantMap &map, bool forLocalCache)
{
    ChatSessionModel chat;
    chat.uid = chatText(map, QStringLiteral("uid"), QString());
    chat.projectId = chatText(map, QStringLiteral("projectId"), QString());
    chat.title = chatText(map, QStringLiteral("title"), QStringLiteral("New conversation"));
    chat.contextTokenBudget = chatInteger(map, QStringLiteral("contextTokenBudget"));
    chat.excludedFromContextMessageIds = chatTextList(map, QStringLiteral("excludedFromContextMessageIds"));
    // The two summary fields are read more leniently than the title: a value that is not a text is
    // turned into text instead of throwing.
    chat.conversationSummary = chatAnyText(map, QStringLiteral("conversationSummary"));
    chat.conversationSummaryThroughMessageId = chatAnyText(map, QStringLiteral("conversationSummaryThroughMessageId"));
    chat.contextWorkingMemory = chatObject(map, QStringLiteral("contextWorkingMemory"));
    chat.harnessCheckpoint = chatObject(map, QStringLiteral("harnessCheckpoint"));
    // Unlike the typed fields around it, a usage that does not read as a map is skipped without an
    // error, and lastCursorUsage stays unset.
    if (const auto usageMap = readMap(map, QStringLiteral("lastCursorUsage"))) {
        const AiCursorUsage usage = AiCursorUsage::fromJson(*usageMap);
        if (isUsagePresent(usage))
            chat.lastCursorUsage = usage;
    }
    chat.lastCursorToolNames = chatTextList(map, QStringLiteral("lastCursorToolNames"));
    chat.lastOrvaneSkillPromptTokens = chatInteger(map, QStringLiteral("lastOrvaneSkillPromptTokens"));
    // The raw value is handed over even when the key is missing, so AiTurnOutcome decides what
    // counts as no outcome.
    chat.lastTurnOutcome = AiTurnOutcome::fromMap(map.value(QStringLiteral("lastTurnOutcome")));
    chat.isPinned = chatFlag(map, QStringLiteral("isPinned"));
    chat.isFavorite = chatFlag(map, QStringLiteral("isFavorite"));
    chat.createdAt = chatRequiredDate(map, QStringLiteral("createdAt"), forLocalCache);
    chat.updatedAt = chatRequiredDate(map, QStringLiteral("updatedAt"), forLocalCache);
    // When this stays unset, lastChatAt falls back to createdAt.
    chat.lastMessageAt = chatOptionalDate(map.value(QStringLiteral("lastMessageAt")), forLocalCache);
    return chat;
}

// The identity, title, budget, summary, flag and required date keys are written even when empty or
// zero; the others appear only when they hold something. Leaving a key out does not erase an older
// value, so code that merges this map into a stored document keeps the old entry.
QVariantMap ChatSessionModel::toMap(bool forLocalCache) const
{
    QVariantMap map{{QStringLiteral("uid"), uid},
                    {QStringLiteral("projectId"), projectId},
                    {QStringLiteral("title"), title},
                    {QStringLiteral("contextTokenBudget"), contextTokenBudget},
                    {QStringLiteral("excludedFromContextMessageIds"), QVariant(QVariantList(excludedFromContextMessageIds.begin(), excludedFromContextMessageIds.end()))},
                    {QStringLiteral("conversationSummary"), conversationSummary},
                    {QStringLiteral("conversationSummaryThroughMessageId"), conversationSummaryThroughMessageId}};
    if (!contextWorkingMemory.isEmpty())
        map.insert(QStringLiteral("contextWorkingMemory"), contextWorkingMemory);
    if (!harnessCheckpoint.isEmpty())
        map.insert(QStringLiteral("harnessCheckpoint"), harnessCheckpoint);
    // The counts are tested again here because copyWith or a direct assignment can set a usage
    // that fromMap would have dropped.
    if (lastCursorUsage && isUsagePresent(*lastCursorUsage))
        map.insert(QStringLiteral("lastCursorUsage"), lastCursorUsage->toMap());
    if (!lastCursorToolNames.isEmpty())
        map.insert(QStringLiteral("lastCursorToolNames"),
                   QVariantList(lastCursorToolNames.begin(), lastCursorToolNames.end()));
    // Zero is left out, and chatInteger reads the missing key back as 0. A negative number is left
    // out too and comes back as 0.
    if (lastOrvaneSkillPromptTokens > 0)
        map.insert(QStringLiteral("lastOrvaneSkillPromptTokens"), lastOrvaneSkillPromptTokens);
    if (lastTurnOutcome)
        map.insert(QStringLiteral("lastTurnOutcome"), lastTurnOutcome->toMap());
    map.insert(QStringLiteral("isPinned"), isPinned);
    map.insert(QStringLiteral("isFavorite"), isFavorite);
    map.insert(QStringLiteral("createdAt"), MessageDocJson::writeDate(createdAt, forLocalCache));
    map.insert(QStringLiteral("updatedAt"), MessageDocJson::writeDate(updatedAt, forLocalCache));
    if (lastMessageAt)
        map.insert(QStringLiteral("lastMessageAt"), MessageDocJson::writeDate(*lastMessageAt, forLocalCache));
    return map;
}

// An unset change means "keep", so lastCursorUsage and lastMessageAt can be replaced but not
// cleared this way. Texts, lists and maps can be emptied by giving an empty value: a title change
// holding "" clears the title.
ChatSessionModel ChatSessionModel::copyWith(const ChatSessionModelChanges &changes) const
{
    ChatSessionModel copy = *this;
    // Generic so that one helper serves plain fields and optional ones; assigning the inner value
    // to an optional field also sets it.
    auto take = [](auto &field, const auto &change) {
        if (change)
            field = *change;
    };
    take(copy.title, changes.title);
    take(copy.contextTokenBudget, changes.contextTokenBudget);
    take(copy.excludedFromContextMessageIds, changes.excludedFromContextMessageIds);
    take(copy.conversationSummary, changes.conversationSummary);
    take(copy.conversationSummaryThroughMessageId, changes.conversationSummaryThroughMessageId);
    take(copy.contextWorkingMemory, changes.contextWorkingMemory);
    take(copy.harnessCheckpoint, changes.harnessCheckpoint);
    take(copy.lastCursorUsage, changes.lastCursorUsage);
    take(copy.lastCursorToolNames, changes.lastCursorToolNames);
    take(copy.lastOrvaneSkillPromptTokens, changes.lastOrvaneSkillPromptTokens);
    take(copy.isPinned, changes.isPinned);
    take(copy.isFavorite, changes.isFavorite);
    // Nothing advances updatedAt on its own: a caller that changes the title and wants a new time
    // has to pass both.
    take(copy.updatedAt, changes.updatedAt);
    take(copy.lastMessageAt, changes.lastMessageAt);
    return copy;
}

QString ChatSessionModel::toString() const
{
    return MessageDocJson::valueText(toMap(false));
}

} // namespace orvane
