#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class FirestoreDocumentReadStatus { found, missing, permissionDenied, failed };

// Outcome of a server-only read of one document.
struct FirestoreDocumentRead {
    FirestoreDocumentReadStatus status = FirestoreDocumentReadStatus::failed;
    // The document map (with "uid"); present only when found.
    std::optional<QVariantMap> data;
};

// The order matters: callers compare against it.
enum class FirestoreCreateOutcome { created, alreadyExists, failed };

// One document of a write batch: the complete document and its id.
struct FirestoreBatchItem {
    QVariantMap data;
    QString documentId;
};

} // namespace orvane
