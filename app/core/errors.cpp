/*
 * Builds the text an error carries and gets it back from whatever was caught. The constructor
 * joins the kind's name and the message, and timeoutError hands it a message that ends in a
 * formatted duration. An exception_ptr cannot be inspected directly, so the functions that take
 * one rethrow it inside a try block and let the order of the catch clauses sort the types.
 */
#include "app/core/errors.h"

#include <new>

namespace orvane {

QString OrvaneError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Plain: return QString();
    case Kind::Timeout: return QStringLiteral("TimeoutException");
    case Kind::Socket: return QStringLiteral("SocketException");
    case Kind::Handshake: return QStringLiteral("HandshakeException");
    case Kind::Http: return QStringLiteral("HttpException");
    case Kind::Format: return QStringLiteral("FormatException");
    case Kind::State: return QStringLiteral("Bad state");
    case Kind::Argument: return QStringLiteral("ArgumentError");
    case Kind::FileSystem: return QStringLiteral("FileSystemException");
    case Kind::OutOfMemory: return QStringLiteral("OutOfMemoryError");
    }
    // Reached only by a value outside the enumerators, which then reads like Plain.
    return QString();
}

namespace {
QString composeErrorText(OrvaneError::Kind kind, const QString &message)
{
    const QString name = OrvaneError::kindName(kind);
    if (name.isEmpty())
        return message;
    return message.isEmpty() ? name : name + QStringLiteral(": ") + message;
}
} // namespace

OrvaneError::OrvaneError(const QString &message, Kind kind)
    : std::runtime_error(composeErrorText(kind, message).toStdString()),
      m_kind(kind),
      m_message(message),
      m_text(composeErrorText(kind, message))
{
}

OrvaneError timeoutError(qint64 ms, const QString &what)
{
    // For example, 3661250 ms gives 3661 whole seconds and 250 ms left over, printed as
    // 1:01:01.250000; hours are not padded.
    const qint64 totalSeconds = ms / 1000;
    const QString duration = QStringLiteral("%1:%2:%3.%4")
                                 .arg(totalSeconds / 3600)
                                 .arg((totalSeconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                 .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
                                 .arg((ms % 1000) * 1000, 6, 10, QLatin1Char('0'));
    QString message = what.isEmpty() ? QStringLiteral("Future not completed")
                                     : what;
    return OrvaneError(OrvaneError::Kind::Timeout, message + QStringLiteral(" after ") + duration);
}

QString errorText(const std::exception &error)
{
    if (auto *orvane = dynamic_cast<const OrvaneError *>(&error))
        return orvane->text();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        // Must come before the std::exception clause, which would also match bad_alloc and return
        // its what() text instead.
        return QStringLiteral("OutOfMemoryError: Out of Memory");
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (const QString &text) {
        return text;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Only an OrvaneError can match: a std::bad_alloc gives false even when asked for
// Kind::OutOfMemory, and so does a null pointer for every kind.
bool isErrorKind(const std::exception_ptr &error, OrvaneError::Kind kind)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const OrvaneError &e) {
        return e.kind() == kind;
    } catch (...) {
        return false;
    }
}

} // namespace orvane
