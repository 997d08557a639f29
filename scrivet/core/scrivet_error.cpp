/*
 * Builds the text of ScrivetError: the constructor puts a fixed prefix for the kind before the
 * message, and range() composes the message for a value outside its limits.
 */
#include "scrivet/core/scrivet_error.h"

namespace orvane {

namespace {

QString scrivetErrorPrefix(ScrivetError::Kind kind)
{
    switch (kind) {
    case ScrivetError::Kind::State: return QStringLiteral("StateError");
    case ScrivetError::Kind::Range: return QStringLiteral("RangeError");
    case ScrivetError::Kind::ConcurrentModification: return QStringLiteral("ConcurrentModificationError");
    case ScrivetError::Kind::FileSystem: return QStringLiteral("FileSystemException");
    case ScrivetError::Kind::Format: return QStringLiteral("FormatException");
    case ScrivetError::Kind::NotInitialized: return QStringLiteral("ScrivetNotInitialized");
    case ScrivetError::Kind::AlreadyInitialized: return QStringLiteral("ScrivetAlreadyInitialized");
    }
    // Each enumerator returns above, so only a value outside the enum gets here.
    return QString();
}

} // namespace

// toStdString yields UTF-8, which text() relies on when it decodes what(). m_message keeps the
// message without the prefix.
ScrivetError::ScrivetError(Kind kind, const QString &message)
    : std::runtime_error((scrivetErrorPrefix(kind) + QStringLiteral(": ") + message).toStdString()), m_kind(kind),
      m_message(message)
{
}

ScrivetError ScrivetError::range(qint64 value, qint64 min, qint64 max, const QString &name)
{
    // range(12, 0, 9, "line") gives "Invalid value (line): Not in inclusive range 0..9: 12".
    return ScrivetError(Kind::Range, QStringLiteral("Invalid value (%1): Not in inclusive range %2..%3: %4")
                                         .arg(name)
                                         .arg(min)
                                         .arg(max)
                                         .arg(value));
}

} // namespace orvane
