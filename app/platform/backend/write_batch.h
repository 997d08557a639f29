#pragma once

#include "app/platform/backend/field_path.h"
#include "app/platform/backend/store_value.h"

#include <QString>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace orvane {

enum class WriteMode {
    Replace, // the written map becomes the whole document
    Merge,   // the written fields (down to nested map entries) are merged into it
};

// One checked write: what the caller asked for, converted to stored values.
struct DocumentWrite {
    enum class Kind { Set, Update, Delete };

    Kind kind = Kind::Set;
    QString path;
    WriteMode mode = WriteMode::Replace;
    StoreValue::Map data;                                  // Set
    std::vector<std::pair<FieldPath, StoreValue>> fields;  // Update: field path -> new value
};

// Writes committed together: all of them or none. Several writes may name the
// same document; they apply in order. Each call checks its input at once and
// throws StoreError "invalid-argument" for a bad path or value:
// - set: deleteField() only when merging; no field named like "__x__";
// - update: keys are field paths ("memberRoles.u1"); no key may be a prefix of
//   another; deleteField() only as a whole value, not inside a map;
// - sentinels never inside lists.
class WriteBatch {
public:
    WriteBatch &set(const QString &documentPath, const QVariantMap &data, WriteMode mode = WriteMode::Replace);
    WriteBatch &update(const QString &documentPath, const QVariantMap &fields);
    WriteBatch &remove(const QString &documentPath);

    const std::vector<DocumentWrite> &writes() const { return m_writes; }
    bool isEmpty() const { return m_writes.empty(); }
    int size() const { return int(m_writes.size()); }

private:
    std::vector<DocumentWrite> m_writes;
};

} // namespace orvane
