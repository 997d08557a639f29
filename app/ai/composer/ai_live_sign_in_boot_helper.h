#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace orvane {

// The start-up routing of a generated Flutter app: when the template's
// sign-in screen greets users on launch but sign-in is not the product, the
// live boot is sent to the home view instead. Only the routing call changes;
// the template files stay.
class AiLiveSignInBootHelper {
public:
    static const QString kInitAppHelperPath;
    static const QString kSignInViewPath;

    // True when it rewrote the init helper.
    static QCoro::Task<bool> applyIfNeeded(QString projectRoot, QString projectTypeId, QString userPrompt = QString());
    static bool shouldConfigureLogin(const QString &projectRoot, const QString &projectTypeId,
                                     const QString &userPrompt);
    static bool loginAlreadyConfigured(const QString &projectRoot);
    static bool isLeftoverTemplateLiveBoot(const QString &projectRoot);

    static bool liveBootRoutesToSignIn(const QString &initHelperText);
    static QString unhookLiveSignInBoot(const QString &initHelperText);
    static QString routeByAppStateSlice(const QString &initHelperText);
    static bool isStockLeftoverSignInChrome(const QString &signInViewText);
    static bool userAskedToHideSignIn(const QString &prompt);
    static bool userAskedToCreateSignIn(const QString &prompt);

    static std::optional<QString> readInitAppHelperSync(const QString &projectRoot);
    static std::optional<QString> readSignInViewSync(const QString &projectRoot);

private:
    // Where the slice starts and how long it is; none without "_routeByAppState".
    static std::optional<std::pair<qsizetype, qsizetype>> sliceBounds(const QString &text);
};

} // namespace orvane
