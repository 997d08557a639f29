#pragma once

#include "app/ai/model/ai_turn_billing_intent.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

class GetStorageHelper;

// Keeps the billing intents of unsettled turns in the local key-value store,
// grouped by user id, so a turn cut off by a crash or a quit is reconciled
// later. Nothing is kept in memory: each operation reads the whole entry and
// each change writes it back. Until the store is ready reads find nothing and
// writes are dropped. Run tokens are credentials and are never stored.
class AiTurnBillingIntentStore {
public:
    static inline const QString storageKey = QStringLiteral("ai_turn_billing_intents_v1");

    explicit AiTurnBillingIntentStore(GetStorageHelper &storage);
    // A store over the process-wide local key-value store.
    static AiTurnBillingIntentStore local();

    void upsert(const AiTurnBillingIntent &intent) const;
    void remove(const QString &intentId, const QString &uid) const;
    std::optional<AiTurnBillingIntent> read(const QString &intentId, const QString &uid) const;
    QList<AiTurnBillingIntent> listForUid(const QString &uid) const;
    // Open and settling intents.
    QList<AiTurnBillingIntent> listOpenForUid(const QString &uid) const;

private:
    QVariantMap _loadRoot() const;
    void _saveRoot(const QVariantMap &root) const;
    QList<AiTurnBillingIntent> listForUidIn(const QVariantMap &root, const QString &uid) const;

    GetStorageHelper *m_storage;
};

} // namespace orvane
