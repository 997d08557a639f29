/*
 * Locates a user's private key record, reads the key from it and makes the masked form for
 * display.
 */
#include "app/platform/backend/agent_key_record.h"

#include "app/platform/app_constant.h"

namespace orvane {

QString AgentKeyRecord::collectionPath(const QString &uid)
{
    return AppConstant::usersCollection + QLatin1Char('/') + uid + QLatin1Char('/') +
           AgentKeyRecord::privateSubcollection;
}

QString AgentKeyRecord::path(const QString &uid)
{
    return collectionPath(uid) + QLatin1Char('/') + AgentKeyRecord::recordId;
}

std::optional<QString> AgentKeyRecord::keyOf(const QVariantMap &record)
{
    // The type is checked first because toString() would also turn a number into text.
    const QVariant value = record.value(keyField);
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    const QString key = value.toString().trimmed();
    return key.isEmpty() ? std::nullopt : std::optional<QString>(key);
}

QString AgentKeyRecord::fingerprint(const QString &key)
{
    const QString bullets = QStringLiteral("\u2022\u2022\u2022\u2022");
    const QString trimmed = key.trimmed();
    // A key of 10 characters shows bullets only; from 11 on, the last four appear and at least
    // seven stay hidden.
    return trimmed.size() < 11 ? bullets : bullets + trimmed.right(4);
}

} // namespace orvane
