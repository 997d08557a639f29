/*
 * Builds the text of file store errors and gives the defaults for a store that keeps nothing on
 * this machine.
 */
#include "app/platform/backend/file_store.h"

namespace orvane {

// The base class is initialized first, so the text is built before code and message are moved
// from.
FileStoreError::FileStoreError(QString code, QString message)
    : std::runtime_error(QStringLiteral("[storage/%1] %2").arg(code, message).toStdString()),
      m_code(std::move(code)), m_message(std::move(message))
{
}

QCoro::Task<void> FileStore::putFile(QString, QString)
{
    throw FileStoreError(QStringLiteral("unimplemented"), QStringLiteral("This store takes no direct uploads."));
    // Makes this a coroutine, so the exception reaches the caller through the awaited task.
    co_return;
}

std::optional<QString> FileStore::localAddressOf(const QString &) const { return std::nullopt; }

std::optional<QByteArray> FileStore::readLocalAddress(const QString &) const { return std::nullopt; }

} // namespace orvane
