#pragma once

#include "app/platform/backend/hosted/hosted_backend_settings.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// The back end is chosen once, before any client exists, by the setting
// "backend". A hosted set-up installs the hosted account client and marks
// the back end hosted; one that lacks a setting (or would send credentials in
// plain text to another machine) refuses the start: the sentence goes to the
// user and the start ends with refusedExitCode, with no store opened.
class BackendStart {
public:
    static constexpr int refusedExitCode = 2;
    using Refusal = std::function<void(const QString &sentence)>;

    // None to go on; the exit code after `refuse` was told why not.
    static std::optional<int> choose(const Refusal &refuse);
    // The stderr line and a dialog; for the program's own start.
    static void tellUser(const QString &sentence);
    // The settings of the hosted back end chosen at start, if it is one.
    static const std::optional<HostedBackendSettings> &hostedSettings();
    // Forgets the choice (tests).
    static void reset();
};

} // namespace orvane
