#pragma once

#include "app/platform/backend/store_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariantMap>
#include <QString>

namespace orvane {

// The stored form of a document's fields: a compact, versioned binary
// encoding that keeps every distinction of StoreValue. Equal maps always
// encode to equal bytes (keys in order, one form of NaN), so stored
// documents can be compared without decoding them.
class ValueCodec {
public:
    // The hosted store's limit on a document, which the embedded store keeps
    // too so that oversized writes fail here as they would there.
    static constexpr qint64 kMaxDocumentBytes = 1048576;

    // Sentinels must be resolved before encoding.
    static QByteArray encodeDocument(const StoreValue::Map &fields);
    // Throws StoreError "data-loss" when the bytes are not a stored document.
    static StoreValue::Map decodeDocument(const QByteArray &bytes);
    // The same document in its QVariant form (StoreValue::mapToVariant of
    // decodeDocument), read in one pass; the same errors.
    static QVariantMap decodeDocumentToVariant(QByteArrayView bytes);
    // Throws what decoding would throw, without decoding: bytes it accepts
    // decode without an error.
    static void checkDocument(QByteArrayView bytes);

    // The size the hosted store counts for a document: its path, its field
    // names and values, and a fixed overhead.
    static qint64 documentSize(const QString &documentPath, const StoreValue::Map &fields);
};

} // namespace orvane
