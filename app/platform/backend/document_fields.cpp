/*
 * Keeps a document's fields as stored bytes until someone reads them, and packs the records of one
 * large read into shared blocks. A record is placed either in a heap block of its own or in a
 * StoredBlock, whose count keeps it alive until the filler and the last record in it are gone.
 * Reading decodes a record once for all copies, while editing first copies the map out and lets
 * the record go.
 */
#include "app/platform/backend/document_fields.h"

#include "app/platform/backend/value_codec.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

namespace orvane {

// A block's header; its records follow it. It counts the records that live
// in it, and one more while StoredBlocks still fills it.
class DocumentFields::StoredBlock {
public:
    static constexpr size_t kSize = 16384;
    // Records larger than this get a heap block of their own, so a block
    // never holds few records with much room wasted.
    static constexpr size_t kLargestShared = kSize / 8;

    // The count starts at 1 for the StoredBlocks that fills the block, so it survives even before
    // a record is in it.
    static StoredBlock *create() { return new (::operator new(kSize)) StoredBlock; }
    void retain() { m_live.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (m_live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->~StoredBlock();
            ::operator delete(static_cast<void *>(this));
        }
    }
    char *start() { return reinterpret_cast<char *>(this) + kHeader; }

    // The counter's size rounded up to the strictest alignment, so the first record starts
    // aligned: 8 bytes with an alignment of 16 give (8 + 15) / 16 * 16 = 16.
    static constexpr size_t kHeader = (sizeof(std::atomic<qsizetype>) + alignof(std::max_align_t) - 1) /
                                      alignof(std::max_align_t) * alignof(std::max_align_t);

private:
    std::atomic<qsizetype> m_live{1};
};

DocumentFields::StoredBlocks::~StoredBlocks()
{
    if (m_block)
        m_block->release();
}

void *DocumentFields::StoredBlocks::place(size_t size, StoredBlock *&block)
{
    // Rounded up so that the next record starts aligned too: with an alignment of 8, a size of 45
    // takes 48.
    const size_t rounded = (size + alignof(Stored) - 1) / alignof(Stored) * alignof(Stored);
    if (rounded > StoredBlock::kLargestShared) {
        block = nullptr;
        return ::operator new(size);
    }
    if (!m_block || m_used + rounded > StoredBlock::kSize - StoredBlock::kHeader) {
        // Gives up the filler's count only; the records already in the full block keep it alive.
        if (m_block)
            m_block->release();
        m_block = StoredBlock::create();
        m_used = 0;
    }
    block = m_block;
    // This count belongs to the record about to be built here, whose operator delete gives it
    // back.
    block->retain();
    void *const at = m_block->start() + m_used;
    m_used += rounded;
    return at;
}

DocumentFields::Stored *DocumentFields::Stored::create(QByteArrayView bytes, StoredBlocks *blocks)
{
    const size_t size = sizeof(Stored) + size_t(bytes.size());
    StoredBlock *shared = nullptr;
    void *const place = blocks ? blocks->place(size, shared) : ::operator new(size);
    auto *stored = new (place) Stored(bytes.size(), shared);
    if (!bytes.isEmpty())
        std::memcpy(static_cast<char *>(place) + sizeof(Stored), bytes.data(), size_t(bytes.size()));
    return stored;
}

void DocumentFields::Stored::operator delete(Stored *stored, std::destroying_delete_t)
{
    // Read before the destructor runs, because the member is gone afterwards.
    StoredBlock *const block = stored->m_block;
    stored->~Stored();
    if (block)
        block->release();
    else
        ::operator delete(static_cast<void *>(stored));
}

const QVariantMap &DocumentFields::Stored::decoded() const
{
    std::call_once(m_once, [this] { m_map = ValueCodec::decodeDocumentToVariant(bytes()); });
    return m_map;
}

DocumentFields DocumentFields::fromStored(QByteArrayView stored)
{
    DocumentFields fields;
    fields.m_lazy.reset(Stored::create(stored));
    return fields;
}

DocumentFields DocumentFields::fromStored(QByteArrayView stored, StoredBlocks &blocks)
{
    DocumentFields fields;
    fields.m_lazy.reset(Stored::create(stored, &blocks));
    return fields;
}

const QVariantMap &DocumentFields::storedMap() const { return m_lazy->decoded(); }

QVariantMap &DocumentFields::edit()
{
    if (m_lazy) {
        // The map is copied before the reset, which may free the record that holds it.
        m_map = m_lazy->decoded();
        m_lazy.reset();
    }
    return m_map;
}

bool operator==(const DocumentFields &a, const DocumentFields &b)
{
    if (a.m_lazy && b.m_lazy)
        return a.m_lazy == b.m_lazy || a.m_lazy->bytes() == b.m_lazy->bytes();
    return a.map() == b.map();
}

} // namespace orvane
