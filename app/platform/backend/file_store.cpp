#include "app/platform/backend/file_store.h"

namespace orvane {

FileStoreError::FileStoreError(QString code, QString message)
    : std::runtime_error(QStringLiteral("[storage/%1] %2").arg(code, message).toStdString()),
      m_code(std::move(code)), m_message(std::move(message))
{
}

} // namespace orvane
