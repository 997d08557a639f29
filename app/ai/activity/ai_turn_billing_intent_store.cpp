/*
 * Stores one map from user id to a list of intents under a single storage key. A change loads that
 * map, decodes the user's list, edits it, encodes it again and saves the whole map, with run
 * tokens stripped on the way out. Decoding skips elements of the wrong type or without an id, so
 * the next change for that user also clears them from the store. Lookups build on the same
 * decoding and differ only in what they filter.
 */
#include "app/ai/activity/ai_turn_billing_intent_store.h"

#include "app/platform/get_storage_helper.h"
#include "app/platform/json_encoding.h"

#include <QVariantList>

namespace orvane {
namespace {

const QString &runTokenKey()
{
    static const QString key = QStringLiteral("runToken");
    return key;
}

// Removes the token from the JSON form only; the caller's intent keeps it for use in memory.
QVariantMap storedIntentMap(const AiTurnBillingIntent &intent)
{
    QVariantMap map = JsonEncoding::toVariantMap(intent.toJson());
    map.remove(runTokenKey());
    return map;
}

QVariantList storedIntentList(const QList<AiTurnBillingIntent> &intents)
{
    QVariantList list;
    for (const AiTurnBillingIntent &intent : intents)
        list.append(storedIntentMap(intent));
    return list;
}

// Lists written before run tokens were kept out of the store may still hold
// them, under any user: every save cleans them all.
QVariantMap withoutRunTokens(const QVariantMap &root)
{
    // Works on a copy, so the caller's map keeps its contents; Qt detaches the shared data at the
    // first change.
    QVariantMap cleaned = root;
    for (auto user = cleaned.begin(); user != cleaned.end(); ++user) {
        // A value that is not a list is carried over unchanged, not deleted.
        if (user->typeId() != QMetaType::QVariantList)
            continue;
        // toList and toMap return copies, so each level has to be assigned back: the intent to its
        // element, then the list to the user's entry. Without both the cleaning would be lost.
        QVariantList list = user->toList();
        for (QVariant &element : list) {
            if (element.typeId() != QMetaType::QVariantMap)
                continue;
            QVariantMap intent = element.toMap();
            if (intent.remove(runTokenKey()) > 0)
                element = intent;
        }
        *user = list;
    }
    return cleaned;
}

} // namespace

// Keeps only a pointer, so the storage object must outlive this store and its copies.
AiTurnBillingIntentStore::AiTurnBillingIntentStore(GetStorageHelper &storage)
    : m_storage(&storage)
{
}

AiTurnBillingIntentStore AiTurnBillingIntentStore::local() { return AiTurnBillingIntentStore(GetStorageHelper::instance()); }

QVariantMap AiTurnBillingIntentStore::_loadRoot() const
{
    if (!m_storage->isReady())
        return {};
    try {
        const QVariant value = m_storage->getByKey(storageKey);
        if (value.typeId() == QMetaType::QVariantMap)
            return value.toMap();
    } catch (...) {
        // A failing read counts as nothing stored.
    }
    return {};
}

void AiTurnBillingIntentStore::_saveRoot(const QVariantMap &root) const
{
    if (!m_storage->isReady())
        return;
    // The single write of this class, so the token sweep covers upsert and remove alike. An
    // exception from the write is not caught here, unlike one from the read.
    m_storage->setByKey(storageKey, withoutRunTokens(root));
}

// Takes a map that is already loaded, so upsert and remove can decode one user's list and put it
// back into the same map after a single load.
QList<AiTurnBillingIntent> AiTurnBillingIntentStore::listForUidIn(const QVariantMap &root, const QString &uid) const
{
    if (uid.isEmpty())
        return {};
    const QVariant value = root.value(uid);
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QList<AiTurnBillingIntent> intents;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        AiTurnBillingIntent intent = AiTurnBillingIntent::fromJson(element.toMap());
        // An intent without an id could not be addressed by read, upsert or remove, so it is left
        // out.
        if (!intent.id.isEmpty())
            intents.append(std::move(intent));
    }
    return intents;
}

QList<AiTurnBillingIntent> AiTurnBillingIntentStore::listForUid(const QString &uid) const
{
    return listForUidIn(_loadRoot(), uid);
}

QList<AiTurnBillingIntent> AiTurnBillingIntentStore::listOpenForUid(const QString &uid) const
{
    QList<AiTurnBillingIntent> open;
    for (const AiTurnBillingIntent &intent : listForUid(uid)) {
        if (intent.status == AiTurnBillingIntentStatus::open || intent.status == AiTurnBillingIntentStatus::settling)
            open.append(intent);
    }
    return open;
}

std::optional<AiTurnBillingIntent> AiTurnBillingIntentStore::read(const QString &intentId, const QString &uid) const
{
    // An empty intentId finds nothing, because the list holds no intent with an empty id.
    for (const AiTurnBillingIntent &intent : listForUid(uid)) {
        if (intent.id == intentId)
            return intent;
    }
    return std::nullopt;
}

void AiTurnBillingIntentStore::upsert(const AiTurnBillingIntent &intent) const
{
    // The uid is the map key and the id tells intents apart, so an intent that lacks either is
    // dropped without a write.
    if (intent.uid.isEmpty() || intent.id.isEmpty())
        return;
    QVariantMap root = _loadRoot();
    QList<AiTurnBillingIntent> intents = listForUidIn(root, intent.uid);
    // Removes every stored intent with this id before appending, so the id ends up in the list
    // once. An update moves to the end: A, B, C with a new A becomes B, C, A.
    intents.removeIf([&intent](const AiTurnBillingIntent &stored) { return stored.id == intent.id; });
    intents.append(intent);
    root.insert(intent.uid, storedIntentList(intents));
    _saveRoot(root);
}

void AiTurnBillingIntentStore::remove(const QString &intentId, const QString &uid) const
{
    if (intentId.isEmpty() || uid.isEmpty())
        return;
    QVariantMap root = _loadRoot();
    QList<AiTurnBillingIntent> intents = listForUidIn(root, uid);
    intents.removeIf([&intentId](const AiTurnBillingIntent &stored) { return stored.id == intentId; });
    // The user's key goes with the last intent, so no empty lists stay behind. The map is saved
    // even when the id was not found.
    if (intents.isEmpty())
        root.remove(uid);
    else
        root.insert(uid, storedIntentList(intents));
    _saveRoot(root);
}

} // namespace orvane
