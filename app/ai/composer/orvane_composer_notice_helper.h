#pragma once

#include <QString>

class QWidget;

namespace orvane {

// Short notices of the composer and of areas that borrow its look (missing
// files, the full disk): one floating snack bar at a time, user-safe text.
class OrvaneComposerNoticeHelper {
public:
    static inline const QString genericFailureMessage =
        QStringLiteral("The assistant couldn't finish. Tap Retry to try again.");
    static constexpr int maxLines = 3;
    static constexpr int displayMs = 5000;

    // Shows the trimmed, user-safe message on the snack-bar host above
    // `context`, replacing the one showing. Nothing for an empty message, a
    // missing context or a context without a host.
    static void showSnackBar(QWidget *context, const QString &message);

private:
    // Texts that send the user to the support desk or carry an internal
    // support code become the generic failure message.
    static QString _sanitizeForUser(const QString &message);
};

} // namespace orvane
