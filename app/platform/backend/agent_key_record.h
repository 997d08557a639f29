#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// A user's personal agent key, kept apart from the user record that every
// signed-in user reads: "Users/<uid>/Private/agent" holds
// {"personalCursorApiKey": key}; the user record keeps only the fingerprint
// the user directory shows in its place.
class AgentKeyRecord {
public:
    // A user's secrets, read by that user alone.
    static inline const QString privateSubcollection = QStringLiteral("Private");
    static inline const QString recordId = QStringLiteral("agent");
    static inline const QString keyField = QStringLiteral("personalCursorApiKey");
    static inline const QString fingerprintField = QStringLiteral("personalCursorApiKeyFingerprint");

    static QString path(const QString &uid);
    // "Users/<uid>/Private", the collection of path().
    static QString collectionPath(const QString &uid);
    // The key a private record holds, trimmed; none when it holds none, a
    // blank one or one that is not text.
    static std::optional<QString> keyOf(const QVariantMap &record);
    // What is shown in place of a key that is set: four bullets, then its
    // last four characters when it is long enough to spare them.
    static QString fingerprint(const QString &key);
};

} // namespace orvane
