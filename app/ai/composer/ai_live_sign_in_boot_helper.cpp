/*
 * Decides, by matching text in two Dart files and in the user's prompt, whether a Flutter
 * project's launch should lead to its sign-in screen, and rewrites the routing call when it should
 * not. Detection and rewrite both rely on sliceBounds, so they work on the same stretch of the
 * init helper. applyIfNeeded is the one method that writes; shouldConfigureLogin answers from
 * synchronous reads. No file content is kept between calls.
 */
#include "app/ai/composer/ai_live_sign_in_boot_helper.h"

#include "app/core/app_container.h"
#include "app/platform/project_files.h"
#include "app/firebase/connect/firebase_local_setup_status_helper.h"
#include "app/platform/project_type.h"

#include <QRegularExpression>

namespace orvane {

const QString AiLiveSignInBootHelper::kInitAppHelperPath = QStringLiteral("lib/utils/helper/init_app_helper.dart");
const QString AiLiveSignInBootHelper::kSignInViewPath = QStringLiteral("lib/view/sign_in_view.dart");

namespace {

const QString kRouteByAppState = QStringLiteral("_routeByAppState");
constexpr qsizetype kSliceFallbackLength = 4000;

bool signInBootIsFlutterType(const QString &projectTypeId)
{
    return ProjectType::fromId(projectTypeId).isFlutter;
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>> AiLiveSignInBootHelper::sliceBounds(const QString &text)
{
    // A member start is a line break, exactly two spaces and one of these words, so the deeper
    // indented statements of a method body do not end the slice.
    static const QRegularExpression nextMember(
        QStringLiteral("\\n  (?:Future|bool get|void |String |int |Widget |bool )"));
    const qsizetype start = text.indexOf(kRouteByAppState);
    if (start < 0)
        return std::nullopt;
    const QRegularExpressionMatch match = nextMember.match(text, start + kRouteByAppState.size());
    // With no later member the slice is capped: for start 7000 in a text of 9000 characters the
    // end is min(9000, 11000) = 9000, which gives a length of 2000.
    const qsizetype end = match.hasMatch() ? match.capturedStart()
                                           : std::min(text.size(), start + kSliceFallbackLength);
    return std::make_pair(start, end - start);
}

QString AiLiveSignInBootHelper::routeByAppStateSlice(const QString &initHelperText)
{
    const auto bounds = sliceBounds(initHelperText);
    return bounds ? initHelperText.mid(bounds->first, bounds->second) : QString();
}

bool AiLiveSignInBootHelper::liveBootRoutesToSignIn(const QString &initHelperText)
{
    static const QRegularExpression lineComment(QStringLiteral("//[^\\n]*"));
    QString slice = routeByAppStateSlice(initHelperText);
    if (slice.isEmpty())
        return false;
    // Line comments are removed before the search, so a goToSignInView call that is commented out
    // does not count as live routing.
    slice.remove(lineComment);
    return slice.contains(QLatin1String("goToSignInView"));
}

QString AiLiveSignInBootHelper::unhookLiveSignInBoot(const QString &initHelperText)
{
    if (!liveBootRoutesToSignIn(initHelperText))
        return initHelperText;
    // Used without a check, because the test above can only be true when sliceBounds found a slice
    // in this same text.
    const auto bounds = sliceBounds(initHelperText);
    QString slice = initHelperText.mid(bounds->first, bounds->second);
    // Works on the raw slice, so mentions in its comments are renamed too, while text outside the
    // slice stays as it was.
    slice.replace(QLatin1String("goToSignInView"), QLatin1String("goToHomeView"));
    QString out = initHelperText;
    out.replace(bounds->first, bounds->second, slice);
    return out;
}

bool AiLiveSignInBootHelper::isStockLeftoverSignInChrome(const QString &signInViewText)
{
    // The Google label and one of the two guest labels must both be present, with matching case; a
    // view with the Google label alone counts as customised.
    return signInViewText.contains(QLatin1String("Sign In with Google"))
        && (signInViewText.contains(QLatin1String("Play as Guest"))
            || signInViewText.contains(QLatin1String("Continue as Guest")));
}

bool AiLiveSignInBootHelper::userAskedToHideSignIn(const QString &prompt)
{
    static const QRegularExpression signInWords(QStringLiteral("sign[\\s-]?in|log[\\s-]?in|auth button|guest"));
    static const QRegularExpression hideWords(
        QStringLiteral("remove|still have|blocking|don'?t (want|show)|leftover|why"));
    if (prompt.trimmed().isEmpty())
        return false;
    const QString lower = prompt.toLower();
    // This phrase counts as a hide request by itself, although it holds no sign-in word. Other
    // prompts need one match from each list: "why is the login here" has "login" and "why".
    if (lower.contains(QLatin1String("remove this view")))
        return true;
    return signInWords.match(lower).hasMatch() && hideWords.match(lower).hasMatch();
}

bool AiLiveSignInBootHelper::userAskedToCreateSignIn(const QString &prompt)
{
    // The gaps are limited, and the dot does not match a line break, so a verb and its sign-in
    // word must stand close together on one line.
    static const QRegularExpression createWords(QStringLiteral(
        "(add|create|implement|need|want|make|build|keep|show).{0,48}(sign[\\s-]?in|log[\\s-]?in|account|auth)|"
        "(sign[\\s-]?in|log[\\s-]?in).{0,16}(view|screen)|add login|players?.{0,32}(sign[\\s-]?in|log[\\s-]?in|"
        "account)"));
    // A hide request wins. "Remove the login screen" would match the view-or-screen alternative
    // above, yet it must not count as asking for one.
    if (prompt.trimmed().isEmpty() || userAskedToHideSignIn(prompt))
        return false;
    return createWords.match(prompt.toLower()).hasMatch();
}

std::optional<QString> AiLiveSignInBootHelper::readInitAppHelperSync(const QString &projectRoot)
{
    if (projectRoot.trimmed().isEmpty())
        return std::nullopt;
    return appContainer().port<ProjectFiles>().readFileSync(projectRoot, kInitAppHelperPath);
}

std::optional<QString> AiLiveSignInBootHelper::readSignInViewSync(const QString &projectRoot)
{
    if (projectRoot.trimmed().isEmpty())
        return std::nullopt;
    return appContainer().port<ProjectFiles>().readFileSync(projectRoot, kSignInViewPath);
}

bool AiLiveSignInBootHelper::loginAlreadyConfigured(const QString &projectRoot)
{
    if (projectRoot.trimmed().isEmpty())
        return false;
    return FirebaseLocalSetupStatusHelper::inspect(projectRoot).authConfigured;
}

bool AiLiveSignInBootHelper::isLeftoverTemplateLiveBoot(const QString &projectRoot)
{
    if (!liveBootRoutesToSignIn(readInitAppHelperSync(projectRoot).value_or(QString())))
        return false;
    const std::optional<QString> view = readSignInViewSync(projectRoot);
    // A missing or blank view falls through to true: the boot leads to sign-in, but no screen of
    // the user's own speaks against calling it leftover.
    if (view && !view->trimmed().isEmpty())
        return isStockLeftoverSignInChrome(*view);
    return true;
}

bool AiLiveSignInBootHelper::shouldConfigureLogin(const QString &projectRoot, const QString &projectTypeId,
                                                  const QString &userPrompt)
{
    // The configuration on disk is inspected last, only for Flutter projects whose prompt does not
    // ask to hide sign-in.
    if (!signInBootIsFlutterType(projectTypeId) || userAskedToHideSignIn(userPrompt)
        || loginAlreadyConfigured(projectRoot))
        return false;
    // An explicit request outranks what the project files suggest, so it is answered before they
    // are read.
    if (userAskedToCreateSignIn(userPrompt))
        return true;
    if (isLeftoverTemplateLiveBoot(projectRoot))
        return false;
    // The leftover test is false both for a boot that does not route to sign-in and for one that
    // leads to a customised screen; only the second gives true here.
    return liveBootRoutesToSignIn(readInitAppHelperSync(projectRoot).value_or(QString()));
}

// The parameters are copies because they are used again after a co_await, when references to a
// caller's strings might no longer be valid.
QCoro::Task<bool> AiLiveSignInBootHelper::applyIfNeeded(QString projectRoot, QString projectTypeId, QString userPrompt)
{
    if (projectRoot.trimmed().isEmpty() || !signInBootIsFlutterType(projectTypeId)
        || userAskedToCreateSignIn(userPrompt))
        co_return false;
    QCoro::Task<std::optional<QString>> readingInit =
        appContainer().port<ProjectFiles>().readFile(projectRoot, kInitAppHelperPath);
    const std::optional<QString> init = co_await std::move(readingInit);
    if (!init || init->trimmed().isEmpty() || !liveBootRoutesToSignIn(*init))
        co_return false;
    // An explicit hide request skips this check, so the boot is rerouted even when the sign-in
    // screen was customised.
    if (!userAskedToHideSignIn(userPrompt)) {
        // A sign-in screen the user made their own is the product.
        QCoro::Task<std::optional<QString>> readingView =
            appContainer().port<ProjectFiles>().readFile(projectRoot, kSignInViewPath);
        const std::optional<QString> view = co_await std::move(readingView);
        if (view && !view->trimmed().isEmpty() && !isStockLeftoverSignInChrome(*view))
            co_return false;
    }
    const QString unhooked = unhookLiveSignInBoot(*init);
    if (unhooked == *init)
        co_return false;
    QCoro::Task<bool> writing = appContainer().port<ProjectFiles>().writeFile(unhooked, projectRoot, kInitAppHelperPath, false);
    co_return co_await std::move(writing);
}

} // namespace orvane
