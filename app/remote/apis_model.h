#pragma once

#include "app/core/http_client.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace orvane {

class Services;

// Byte downloads for callers that only want a file's content (profile
// photos): wraps Services::downloadFile, accepts 200 and 201 replies, and
// reports failures that are not plain network trouble to the error log.
class APISModel {
public:
    static constexpr auto errorLogCode = "44982";
    // The failure names a back-end function failure code.
    static constexpr auto errorLogWarningCode = "44982-W";

    // Binds the Services singleton each time it is obtained.
    static APISModel &instance();

    // The body of a 200 or 201 reply; none for an empty or unusable address,
    // offline, any other status and every failure. Never throws.
    QCoro::Task<std::optional<QByteArray>> downloadFile(QString address);

    // Time-outs and socket, client, handshake and HTTP errors.
    static bool isTransientNetworkFailure(const std::exception_ptr &error);

    // "44982-W" when the text names one of the tested back-end function
    // failure codes, else "44982".
    static QString errorLogCodeFor(const QString &errorText);

private:
    APISModel() = default;

    // Writes (code, place, error) to the error log; a failing write is only
    // logged.
    QCoro::Task<void> _exception(QString place, QString errorText);
    // The body when the status accepts it; logs what the reply said.
    // Throws a FormatException when a 422 or 500 body is not JSON.
    static std::optional<QByteArray> _manipulateResponse(const HttpResponse &response);

    Services *m_services = nullptr;
};

} // namespace orvane
