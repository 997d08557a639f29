#pragma once

#include <QByteArrayView>
#include <QExplicitlySharedDataPointer>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <mutex>
#include <new>

namespace orvane {

// A document's fields in their QVariant form. The embedded store hands out
// its stored bytes and the map is decoded the first time someone reads it:
// a query of thousands of documents whose caller looks at a few of them, or
// only at their ids, decodes only those. Copies share one decoding. Reads
// look like QVariantMap's and the fields convert to one wherever a map is
// taken; a change makes the copy its own map.
class DocumentFields {
    class StoredBlock;

public:
    // Where the fields of many documents read together are kept: a few
    // large blocks instead of a heap block each, which a query of thousands
    // would otherwise make and later free one by one. A block is freed with
    // the last fields in it, so one snapshot a caller keeps holds a block.
    class StoredBlocks {
    public:
        StoredBlocks() = default;
        ~StoredBlocks();
        StoredBlocks(const StoredBlocks &) = delete;
        StoredBlocks &operator=(const StoredBlocks &) = delete;

    private:
        friend class DocumentFields;
        // Room for `size` bytes, and the block it is in (none for a record
        // too large to share one).
        void *place(size_t size, StoredBlock *&block);

        StoredBlock *m_block = nullptr;
        size_t m_used = 0;
    };

    DocumentFields() = default;
    DocumentFields(QVariantMap map) : m_map(std::move(map)) {} // NOLINT(google-explicit-constructor)
    DocumentFields(std::initializer_list<std::pair<QString, QVariant>> fields) : m_map(fields) {}

    // Fields still in their stored form, copied. The bytes must be a checked
    // stored document (ValueCodec::checkDocument): decoding them later cannot
    // fail.
    static DocumentFields fromStored(QByteArrayView stored);
    static DocumentFields fromStored(QByteArrayView stored, StoredBlocks &blocks);

    const QVariantMap &map() const { return m_lazy ? storedMap() : m_map; }
    operator const QVariantMap &() const { return map(); } // NOLINT(google-explicit-constructor)

    bool isEmpty() const { return map().isEmpty(); }
    qsizetype size() const { return map().size(); }
    qsizetype count() const { return map().size(); }
    bool contains(const QString &key) const { return map().contains(key); }
    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const
    {
        return map().value(key, fallback);
    }
    QVariant operator[](const QString &key) const { return map().value(key); }
    QStringList keys() const { return map().keys(); }
    QVariantMap::const_iterator constFind(const QString &key) const { return map().constFind(key); }
    QVariantMap::const_iterator find(const QString &key) const { return map().constFind(key); }
    QVariantMap::const_iterator begin() const { return map().cbegin(); }
    QVariantMap::const_iterator end() const { return map().cend(); }
    QVariantMap::const_iterator cbegin() const { return map().cbegin(); }
    QVariantMap::const_iterator cend() const { return map().cend(); }
    QVariantMap::const_iterator constBegin() const { return map().cbegin(); }
    QVariantMap::const_iterator constEnd() const { return map().cend(); }
    auto asKeyValueRange() const { return map().asKeyValueRange(); }

    // Changing the fields takes them out of the shared stored form.
    QVariantMap &edit();
    QVariant &operator[](const QString &key) { return edit()[key]; }
    QVariantMap::iterator insert(const QString &key, const QVariant &value) { return edit().insert(key, value); }
    qsizetype remove(const QString &key) { return edit().remove(key); }
    QVariant take(const QString &key) { return edit().take(key); }
    void clear() { *this = DocumentFields(); }

    // Stored forms compare by their bytes: equal maps encode to equal bytes.
    friend bool operator==(const DocumentFields &a, const DocumentFields &b);
    friend bool operator==(const DocumentFields &a, const QVariantMap &b) { return a.map() == b; }

private:
    // The bytes and, once someone read them, their map, in one allocation
    // with the bytes right after the record: a query hands out thousands of
    // these. A snapshot may be read on another thread than the store's, so
    // the one decoding is guarded.
    class Stored : public QSharedData {
    public:
        static Stored *create(QByteArrayView bytes, StoredBlocks *blocks = nullptr);
        // The record's own heap block, or its share of a StoredBlock.
        static void operator delete(Stored *stored, std::destroying_delete_t);

        QByteArrayView bytes() const { return QByteArrayView(reinterpret_cast<const char *>(this + 1), m_size); }
        const QVariantMap &decoded() const;

    private:
        Stored(qsizetype size, StoredBlock *block) : m_size(size), m_block(block) {}

        const qsizetype m_size;
        StoredBlock *const m_block;
        mutable std::once_flag m_once;
        mutable QVariantMap m_map;
    };

    const QVariantMap &storedMap() const;

    QExplicitlySharedDataPointer<const Stored> m_lazy;
    QVariantMap m_map;
};

} // namespace orvane
