/*
 * Names a write sentinel by the call that makes it; an increment shows its amount, while array
 * sentinels leave their elements out.
 */
#include "app/platform/backend/field_value.h"

namespace orvane {

QString FieldValue::describe() const
{
    switch (m_kind) {
    case Kind::ServerTimestamp: return QStringLiteral("serverTimestamp()");
    case Kind::Increment: return QStringLiteral("increment(%1)").arg(m_operand.toString());
    case Kind::ArrayUnion: return QStringLiteral("arrayUnion()");
    case Kind::ArrayRemove: return QStringLiteral("arrayRemove()");
    case Kind::Delete: return QStringLiteral("deleteField()");
    }
    return QString();
}

} // namespace orvane
