/*
 * Turns a kind of document change into its wire word, and a value outside the enum into an empty
 * string.
 */
#include "app/platform/backend/document_snapshot.h"

namespace orvane {

QString toWire(DocumentChange::Type type)
{
    switch (type) {
    case DocumentChange::Type::Added: return QStringLiteral("added");
    case DocumentChange::Type::Modified: return QStringLiteral("modified");
    case DocumentChange::Type::Removed: return QStringLiteral("removed");
    }
    return QString();
}

} // namespace orvane
