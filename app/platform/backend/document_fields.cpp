#include "app/platform/backend/document_fields.h"

#include "app/platform/backend/value_codec.h"

#include <mutex>

namespace orvane {

// The bytes and, once someone read them, their map. A snapshot may be read
// on another thread than the store's, so the one decoding is guarded.
struct DocumentFields::Stored {
    explicit Stored(QByteArray bytes) : bytes(std::move(bytes)) {}

    const QVariantMap &decoded() const
    {
        std::call_once(once, [this] { map = ValueCodec::decodeDocumentToVariant(bytes); });
        return map;
    }

    const QByteArray bytes;
    mutable std::once_flag once;
    mutable QVariantMap map;
};

DocumentFields DocumentFields::fromStored(QByteArray stored)
{
    DocumentFields fields;
    fields.m_lazy = std::make_shared<const Stored>(std::move(stored));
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
        return a.m_lazy == b.m_lazy || a.m_lazy->bytes == b.m_lazy->bytes;
    return a.map() == b.map();
}

} // namespace orvane
