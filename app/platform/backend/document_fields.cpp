#include "app/platform/backend/document_fields.h"

#include "app/platform/backend/value_codec.h"

#include <cstring>
#include <mutex>
#include <new>

namespace orvane {

DocumentFields::Stored *DocumentFields::Stored::create(QByteArrayView bytes)
{
    void *block = ::operator new(sizeof(Stored) + size_t(bytes.size()));
    auto *stored = new (block) Stored(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(static_cast<char *>(block) + sizeof(Stored), bytes.data(), size_t(bytes.size()));
    return stored;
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

const QVariantMap &DocumentFields::storedMap() const { return m_lazy->decoded(); }

QVariantMap &DocumentFields::edit()
{
    if (m_lazy) {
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
