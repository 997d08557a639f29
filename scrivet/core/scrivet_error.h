#pragma once

#include <QString>

#include <stdexcept>

namespace orvane {

// Errors the editor raises to its callers. The text is "<kind>: <message>".
class ScrivetError : public std::runtime_error {
public:
    enum class Kind { State, Range, ConcurrentModification, FileSystem, Format, NotInitialized, AlreadyInitialized };

    ScrivetError(Kind kind, const QString &message);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString text() const { return QString::fromUtf8(what()); }

    static ScrivetError range(qint64 value, qint64 min, qint64 max, const QString &name);

private:
    Kind m_kind;
    QString m_message;
};

} // namespace orvane
