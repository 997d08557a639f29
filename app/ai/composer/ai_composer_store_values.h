#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace orvane {

class GetStorageHelper;
class KeyValueBox;

// Readers and writers of the composer's stored values. Stored data may have
// any shape: readers answer none for the wrong one, and writers never throw
// (a failed write is logged and dropped, as the stores promise their callers).
class AiComposerStoreValues {
public:
    static bool isMap(const QVariant &value);
    static bool isList(const QVariant &value);
    // Texts as they are, numbers as their decimal text ("12", "1.5"), flags
    // as "true"/"false"; none for absent, null, maps and lists.
    static std::optional<QString> textForm(const QVariant &value);
    // A number rounded to a whole number; none for anything else.
    static std::optional<qint64> roundedNumber(const QVariant &value);
    // The local box when the store is open; null before start-up bound it.
    static KeyValueBox *openBox(GetStorageHelper &storage);
    static void writeQuietly(KeyValueBox &box, const QString &key, const QVariant &value, const char *operation);
    static void removeQuietly(KeyValueBox &box, const QString &key, const char *operation);
};

} // namespace orvane
