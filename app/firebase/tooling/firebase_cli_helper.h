#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace orvane {

class FirebaseCliHelper {
public:
    static constexpr qint64 kLoginListTimeoutMs = 15000;

    // The account the Firebase tools are signed in with ("login:list"), or
    // none when they are missing, signed out, slow or say nothing readable.
    static QCoro::Task<std::optional<QString>> loggedInAccountEmail();
    // The word after "Logged in as" in the tools' output.
    static std::optional<QString> _emailFromLoginList(const QString &output);
};

} // namespace orvane
