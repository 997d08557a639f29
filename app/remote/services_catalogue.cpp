// The operations of the named back-end functions: each builds its request
// and picks the calling style its callers expect.
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/platform/app_constant.h"
#include "app/remote/callable_failure.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"

namespace orvane {

namespace {

// Member rules of the requests: absent arguments leave the member out.
void catalogueSetWhenNonEmpty(QVariantMap &request, const QString &member, const QString &value)
{
    // Null and empty strings both count as absent. The text is not trimmed, so a value of only
    // spaces is still sent.
    if (!value.isEmpty())
        request.insert(member, value);
}

// Blank values are left out; `sendTrimmed` decides whether the kept value
// goes out trimmed or as given.
void catalogueSetWhenNonBlank(QVariantMap &request, const QString &member, const QString &value, bool sendTrimmed)
{
    // The blank test uses a trimmed copy, so "   " is dropped in either mode. With `sendTrimmed`
    // true " Ann " goes out as "Ann"; with false it keeps its spaces.
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        request.insert(member, sendTrimmed ? trimmed : value);
}

// Zero and negative values leave the member out, so the receiver cannot tell a count of zero from
// one that was not given. Use a plain insert where zero has a meaning of its own.
void catalogueSetWhenPositive(QVariantMap &request, const QString &member, qint64 value)
{
    if (value > 0)
        request.insert(member, value);
}

// Only presence is tested: an optional that holds "" or 0 is still sent, where the helpers above
// would drop it. T must be a type that QVariant can hold.
template<typename T>
void catalogueSetWhenSet(QVariantMap &request, const QString &member, const std::optional<T> &value)
{
    if (value)
        request.insert(member, *value);
}

} // namespace

// Works from an exception_ptr so that a catch-all handler can call it without knowing the type.
// The rethrow is caught in here, which leaves the caller free to pass the original error on
// afterwards.
void Services::logCallableFailure(const QString &name, FailureLog failureLog, const std::exception_ptr &error)
{
    if (failureLog == FailureLog::None)
        return;
    try {
        // Rethrowing is how the concrete type is recovered from the pointer. The pointer must not
        // be null; callMap meets this by calling from inside its handler.
        std::rethrow_exception(error);
    } catch (const OrvaneCallableException &e) {
        // Summary leaves the wording to CallableFailure, while CodeAndMessage gives the code, a
        // space and the message, as in "not-found No such project".
        const QString detail = failureLog == FailureLog::Summary ? CallableFailure::summary(error)
                                                                 : e.code() + QLatin1Char(' ') + e.message();
        // Redaction is applied to the finished line, message included, because a callable message
        // can hold raw reply text: parseSuccessData copies up to 400 characters of a failed reply
        // into it.
        log(SecretRedaction::redact(name + QStringLiteral(" failed: ") + detail));
    } catch (...) {
        // Other failures travel to the caller without a line.
    }
}

// Logs a failure as `failureLog` asks and then lets it reach the caller, so a log line never means
// that the error was dealt with. The arguments are taken by value because the coroutine may
// outlive the caller's own variables while it is suspended.
QCoro::Task<std::optional<QVariantMap>> Services::callMap(QVariantMap request, QString name, FailureLog failureLog,
                                                          qint64 timeoutMs)
{
    // Declared outside the try so that the handler covers only the lookup and the call; an
    // exception from resultAsMap would pass on without a log line.
    std::optional<OrvaneCallableResult> result;
    try {
        // The endpoint lookup is inside the try, so an exception from it takes the same path as a
        // failed call.
        const QString endpoint = AppConstant::backendFunctionEndpoint(name);
        // The request is moved because it is not needed again, but `name` is passed without a move
        // since the handler still has to log it.
        result = co_await _callFirebaseCallableUrl(std::move(request), name, endpoint, timeoutMs);
    } catch (...) {
        logCallableFailure(name, failureLog, std::current_exception());
        // A bare throw passes on the same exception with its own type, so callers can still catch
        // OrvaneCallableException and read its code.
        throw;
    }
    co_return resultAsMap(result);
}

// The counterpart of callMap without a handler or a FailureLog choice: nothing is logged at this
// level, and what _callMapCallable returns or throws goes straight to the caller. Moving an
// operation from one to the other therefore changes its failure behaviour.
QCoro::Task<std::optional<QVariantMap>> Services::callMapCallable(QVariantMap request, QString name, qint64 timeoutMs)
{
    const QString endpoint = AppConstant::backendFunctionEndpoint(name);
    co_return co_await _callMapCallable(std::move(request), name, endpoint, timeoutMs);
}

// ---- AI-turn billing and workspace sessions ---------------------------------

QCoro::Task<std::optional<QVariantMap>> Services::beginAiTurn(qint64 estimateBillableFloor, QString modelId,
                                                              bool fastMode, QString modelTier, QString projectId,
                                                              QString chatId, QString messageId)
{
    // These three members are sent whatever their value, so a floor of 0, an empty model id and
    // `fastMode` false all reach the back end.
    QVariantMap request{
        {QStringLiteral("estimateBillableFloor"), estimateBillableFloor},
        {QStringLiteral("modelId"), modelId},
        {QStringLiteral("fastMode"), fastMode},
    };
    // An empty string is how a caller says that one of these four is unknown. A turn with only a
    // chat id sends chatId and none of the other three.
    catalogueSetWhenNonEmpty(request, QStringLiteral("modelTier"), modelTier);
    catalogueSetWhenNonEmpty(request, QStringLiteral("projectId"), projectId);
    catalogueSetWhenNonEmpty(request, QStringLiteral("chatId"), chatId);
    catalogueSetWhenNonEmpty(request, QStringLiteral("messageId"), messageId);
    // With no timeout given, the default declared for callMap applies.
    co_return co_await callMap(std::move(request), QStringLiteral("beginAiTurn"), FailureLog::Summary);
}

QCoro::Task<std::optional<QVariantMap>> Services::reportAiTurnUsage(QString turnId, qint64 contextTokens,
                                                                    QString runToken, qint64 inputTokens,
                                                                    qint64 outputTokens, qint64 cacheReadTokens,
                                                                    qint64 cacheWriteTokens, qint64 imagenCount,
                                                                    QString runId, QString note)
{
    // The turn, its context size and the run token go out even when empty or zero, unlike the
    // counters below.
    QVariantMap request{
        {QStringLiteral("turnId"), turnId},
        {QStringLiteral("contextTokens"), contextTokens},
        {QStringLiteral("runToken"), runToken},
    };
    // Counters that are not positive are left out. With 1200 input tokens, 0 output tokens and 300
    // cache reads, the request gains inputTokens and cacheReadTokens only.
    catalogueSetWhenPositive(request, QStringLiteral("inputTokens"), inputTokens);
    catalogueSetWhenPositive(request, QStringLiteral("outputTokens"), outputTokens);
    catalogueSetWhenPositive(request, QStringLiteral("cacheReadTokens"), cacheReadTokens);
    catalogueSetWhenPositive(request, QStringLiteral("cacheWriteTokens"), cacheWriteTokens);
    catalogueSetWhenPositive(request, QStringLiteral("imagenCount"), imagenCount);
    // Both texts are optional, and a note made only of spaces is still sent because this helper
    // does not trim.
    catalogueSetWhenNonEmpty(request, QStringLiteral("runId"), runId);
    catalogueSetWhenNonEmpty(request, QStringLiteral("note"), note);
    co_return co_await callMap(std::move(request), QStringLiteral("reportAiTurnUsage"), FailureLog::Summary);
}

QCoro::Task<std::optional<QVariantMap>> Services::beginWorkspaceSession(QString projectId)
{
    // The id is passed on as given; an empty one is not stopped here and still makes a call.
    QVariantMap request{{QStringLiteral("projectId"), projectId}};
    co_return co_await callMap(std::move(request), QStringLiteral("beginWorkspaceSession"),
                               FailureLog::Summary);
}

// ---- Accounts -------------------------------------------------------------

QCoro::Task<std::optional<OrvaneCallableResult>> Services::sendWelcomeEmail(QString mailto, QString displayName)
{
    // The name is kept in a variable because it is used twice, for the endpoint lookup and for the
    // call. The call bypasses callMap, so the caller gets the callable result without map
    // conversion, and a failure leaves here as an exception with no log line.
    const QString name = QStringLiteral("sendWelcomeEmail");
    QVariantMap request{{QStringLiteral("mailto"), mailto}};
    // A blank name leaves the member out. Any other name goes out exactly as given, outer spaces
    // included, since `sendTrimmed` is false.
    catalogueSetWhenNonBlank(request, QStringLiteral("displayName"), displayName, false);
    const QString endpoint = AppConstant::backendFunctionEndpoint(name);
    co_return co_await _callFirebaseCallableUrl(std::move(request), name, endpoint);
}

QCoro::Task<std::optional<OrvaneCallableResult>> Services::sendVerificationEmail(QString code, QString mailto)
{
    const QString name = QStringLiteral("sendVerificationEmail");
    // The code travels in its own member, while subject and title are fixed texts that do not
    // contain it. Code and address are sent as given, without trimming.
    QVariantMap request{
        {QStringLiteral("code"), code},
        {QStringLiteral("mailto"), mailto},
        {QStringLiteral("subject"), QStringLiteral("Your Orvane Vivodur verification code")},
        {QStringLiteral("title"), QStringLiteral("Your verification code")},
    };
    const QString endpoint = AppConstant::backendFunctionEndpoint(name);
    // As with the welcome mail, failures are neither logged nor turned into a value here; the
    // awaiting caller has to catch them.
    co_return co_await _callFirebaseCallableUrl(std::move(request), name, endpoint);
}

QCoro::Task<std::optional<QVariantMap>> Services::applySalesReferralCode(QString code)
{
    // Outer spaces are removed but the case of the letters is kept: " Ab12 " is sent as "Ab12". A
    // blank code is not refused here and goes out as an empty string.
    QVariantMap request{{QStringLiteral("code"), code.trimmed()}};
    co_return co_await callMap(std::move(request), QStringLiteral("applySalesReferralCode"),
                               FailureLog::CodeAndMessage);
}

// ---- Projects, machines and integrations -------------------------------------

QCoro::Task<std::optional<QVariantMap>> Services::deleteProjectRemote(QString projectId)
{
    QVariantMap request{{QStringLiteral("projectId"), projectId}};
    // With FailureLog::None the exception itself is the only report of a failed delete, so the
    // caller must handle it. The call also has a timeout of its own instead of the default.
    co_return co_await callMap(std::move(request), QStringLiteral("deleteProjectRemote"),
                               FailureLog::None, deleteProjectRemoteTimeoutMs);
}

QCoro::Task<std::optional<QVariantMap>> Services::setProjectMachine(QString projectId, QString planId)
{
    // Both ids are always present. An empty plan id is sent as "" and not left out, so the
    // receiver sees the member either way.
    QVariantMap request{{QStringLiteral("projectId"), projectId}, {QStringLiteral("planId"), planId}};
    co_return co_await callMapCallable(std::move(request),
                                       QStringLiteral("setProjectMachine"));
}

QCoro::Task<std::optional<QVariantMap>> Services::getIntegrationVault(QString providerId)
{
    QVariantMap request{{QStringLiteral("providerId"), providerId}};
    // FailureLog::None makes logCallableFailure return before it builds a line, so neither the
    // code nor the message of a failed vault read is written by callMap. The exception still
    // reaches the caller.
    co_return co_await callMap(std::move(request), QStringLiteral("getIntegrationVault"),
                               FailureLog::None);
}

QCoro::Task<std::optional<QVariantMap>> Services::putIntegrationVault(QString providerId, QVariantMap secret)
{
    // The secret stays a nested map under one member, so its own keys cannot collide with
    // providerId.
    QVariantMap request{{QStringLiteral("providerId"), providerId}, {QStringLiteral("secret"), secret}};
    // Logging is off for writes as well as reads of the vault. Choosing another FailureLog here
    // would put the failure message of a call that carries a secret into the log.
    co_return co_await callMap(std::move(request),
                               QStringLiteral("putIntegrationVault"), FailureLog::None);
}

// ---- Hosting and publishing -------------------------------------------------

QCoro::Task<std::optional<QVariantMap>> Services::getSiteHostingStatus(QString projectId)
{
    QVariantMap request{{QStringLiteral("projectId"), projectId}};
    // Passes its own time limit; the other callMapCallable operations here use the default one.
    co_return co_await callMapCallable(std::move(request),
                                       QStringLiteral("getSiteHostingStatus"), siteHostingStatusTimeoutMs);
}

QCoro::Task<std::optional<QVariantMap>> Services::createHostingCheckout(QString projectId, QString projectName,
                                                                        QString period, QString planId,
                                                                        QString fleetSlug, QString fleetMode,
                                                                        QString fleetRegion)
{
    // The project, period and plan members are always sent, even when empty.
    QVariantMap request{
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("projectName"), projectName},
        {QStringLiteral("period"), period},
        {QStringLiteral("planId"), planId},
    };
    // The fleet settings are independent of each other: a caller may give a region without a slug,
    // and only the region is added then.
    catalogueSetWhenNonEmpty(request, QStringLiteral("fleetSlug"), fleetSlug);
    catalogueSetWhenNonEmpty(request, QStringLiteral("fleetMode"), fleetMode);
    catalogueSetWhenNonEmpty(request, QStringLiteral("fleetRegion"), fleetRegion);
    co_return co_await callMapCallable(std::move(request), QStringLiteral("createHostingCheckout"));
}

QCoro::Task<std::optional<QVariantMap>> Services::createStorageBundleCheckout(QString projectId, QString projectName,
                                                                              QString kind, qint64 cpu, qint64 ramGb,
                                                                              qint64 storageGb)
{
    // All sizes are sent as they are. A `storageGb` of 0 reaches the back end as 0, whereas
    // catalogueSetWhenPositive would have hidden it.
    QVariantMap request{
            {QStringLiteral("projectId"), projectId},
            {QStringLiteral("projectName"), projectName},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("cpu"), cpu},
            {QStringLiteral("ramGb"), ramGb},
            {QStringLiteral("storageGb"), storageGb},
        };
    co_return co_await callMapCallable(std::move(request),
        QStringLiteral("createStorageBundleCheckout"));
}

QCoro::Task<std::optional<QVariantMap>> Services::createDomainCheckout(QString projectId, QString projectName,
                                                                       QString domain)
{
    // The domain goes out untrimmed, unlike in searchDomains, so a caller that passes typed text
    // has to trim it first.
    QVariantMap request{{QStringLiteral("projectId"), projectId},
                                        {QStringLiteral("projectName"), projectName},
                                        {QStringLiteral("domain"), domain}};
    co_return co_await callMapCallable(std::move(request),
                                       QStringLiteral("createDomainCheckout"));
}

QCoro::Task<std::optional<QVariantMap>> Services::searchDomains(QString query, QString domain)
{
    // Starts empty because neither argument is required. A query of " shoes " with a blank domain
    // gives {"query": "shoes"}, and two blank arguments still make a call, with an empty request.
    QVariantMap request;
    catalogueSetWhenNonBlank(request, QStringLiteral("query"), query, true);
    catalogueSetWhenNonBlank(request, QStringLiteral("domain"), domain, true);
    co_return co_await callMapCallable(std::move(request), QStringLiteral("searchDomains"));
}

QCoro::Task<std::optional<QVariantMap>> Services::setSiteDomain(QString projectId, QString hostname,
                                                                QString edgeMode, bool remove)
{
    // The setup mode is a constant, so callers can choose the edge mode but not this one.
    QVariantMap request{
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("hostname"), hostname},
        {QStringLiteral("edgeMode"), edgeMode},
        {QStringLiteral("setupMode"), QStringLiteral("manual")},
    };
    // The member is only ever present as true; its absence stands for the ordinary case of setting
    // the domain. The host name is sent in both cases.
    if (remove)
        request.insert(QStringLiteral("remove"), true);
    co_return co_await callMapCallable(std::move(request), QStringLiteral("setSiteDomain"));
}

QCoro::Task<std::optional<QVariantMap>> Services::linkAccountDomain(QString projectId, QString domain)
{
    // Has the same shape as the request of unlinkAccountDomain; only the function name tells
    // linking from unlinking, so the name must not be mixed up when copying.
    QVariantMap request{{QStringLiteral("projectId"), projectId}, {QStringLiteral("domain"), domain}};
    co_return co_await callMapCallable(std::move(request),
                                       QStringLiteral("linkAccountDomain"));
}

QCoro::Task<std::optional<QVariantMap>> Services::unlinkAccountDomain(QString projectId, QString domain)
{
    QVariantMap request{{QStringLiteral("projectId"), projectId}, {QStringLiteral("domain"), domain}};
    co_return co_await callMapCallable(std::move(request),
                                       QStringLiteral("unlinkAccountDomain"));
}

QCoro::Task<std::optional<QVariantMap>> Services::unpublishProjectSite(QString projectId)
{
    // The project id is the whole request, so the caller cannot limit the call to one host name or
    // domain.
    QVariantMap request{{QStringLiteral("projectId"), projectId}};
    co_return co_await callMapCallable(std::move(request),
                                       QStringLiteral("unpublishProjectSite"));
}

QCoro::Task<std::optional<QVariantMap>> Services::transferOwnedDomainOut(QString projectId)
{
    // No domain is named: the caller can say only which project is meant, and the receiver has to
    // find the domain from that.
    QVariantMap request{{QStringLiteral("projectId"), projectId}};
    co_return co_await callMapCallable(std::move(request),
                                       QStringLiteral("transferOwnedDomainOut"));
}

QCoro::Task<std::optional<QVariantMap>> Services::createDeployStoreCheckout(QString projectId, QString projectName,
                                                                            QStringList channels,
                                                                            bool includeMaintenance,
                                                                            std::optional<QString> maintenancePeriod,
                                                                            QString storeAccountMode,
                                                                            QString credentialsNote)
{
    // The channels travel as a list in the caller's order, and an empty list is sent as an empty
    // list. `includeMaintenance` is sent when false too.
    QVariantMap request{
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("projectName"), projectName},
        {QStringLiteral("channels"), channels},
        {QStringLiteral("includeMaintenance"), includeMaintenance},
        {QStringLiteral("storeAccountMode"), storeAccountMode},
    };
    // Sent whenever it is set, without a look at `includeMaintenance`; the two members are filled
    // independently.
    catalogueSetWhenSet(request, QStringLiteral("maintenancePeriod"), maintenancePeriod);
    // Here the kept note is trimmed, in contrast to the display name of the welcome mail.
    catalogueSetWhenNonBlank(request, QStringLiteral("credentialsNote"), credentialsNote, true);
    // This checkout goes through callMap, so a failure leaves a line with code and message before
    // it reaches the caller; the other checkouts in this section use callMapCallable.
    co_return co_await callMap(std::move(request), QStringLiteral("createDeployStoreCheckout"),
                               FailureLog::CodeAndMessage);
}

// ---- Billing ----------------------------------------------------------------

QCoro::Task<std::optional<QVariantMap>> Services::createTokenCheckout(double usd)
{
    // The amount stays a double, so fractions survive: 12.5 is sent as 12.5.
    QVariantMap request{{QStringLiteral("usd"), usd}};
    co_return co_await callMap(std::move(request), QStringLiteral("createTokenCheckout"),
                               FailureLog::CodeAndMessage);
}

// The result is inverted: nullopt means success and a text says what went wrong. Failures of the
// call become such texts instead of exceptions, so callers must test the value and not rely on a
// catch. `name` picks the function, and `verb` is used only in the fallback text.
QCoro::Task<std::optional<QString>> Services::callSubscriptionRenewal(QString subscriptionId, QString name,
                                                                      QString verb)
{
    // The trimmed id is both tested and sent, so a blank one ends here without a network call and
    // " s1 " goes out as "s1".
    const QString id = subscriptionId.trimmed();
    if (id.isEmpty())
        co_return QStringLiteral("Subscription not found");
    // With "cancel" this reads "Could not cancel subscription". It is prepared early because two
    // later branches need it.
    const QString failed = QStringLiteral("Could not %1 subscription").arg(verb);
    // Checked before the endpoint lookup, so a function that is not answered gives the fixed text
    // and no request.
    if (!isAnswered(name))
        co_return subscriptionsNotConfiguredText;
    try {
        const QString endpoint = AppConstant::backendFunctionEndpoint(name);
        QVariantMap request{{QStringLiteral("subscriptionId"), id}};
        const auto result = co_await _callFirebaseCallableUrl(std::move(request), name, endpoint);
        const auto reply = resultAsMap(result);
        // Only a real truth value counts: {"ok": "true"} is not a success.
        const QVariant ok = reply ? reply->value(QStringLiteral("ok")) : QVariant();
        // A missing reply or a reply without "ok" leaves an invalid QVariant, which fails the type
        // test like any other non-Bool. toBool alone would also accept the text "true" and the
        // number 1.
        if (ok.typeId() == QMetaType::Bool && ok.toBool())
            co_return std::nullopt;
        co_return failed;
    } catch (const OrvaneCallableException &e) {
        log(SecretRedaction::redact(name + QStringLiteral(" failed: ") + e.code() + QLatin1Char(' ') + e.message()));
        // The caller gets the message alone; the code appears only in the log line. An empty
        // message would give the user a blank text, hence the fallback.
        co_return e.message().isEmpty() ? failed : e.message();
    } catch (...) {
        // Other failures, such as a lost connection, are returned as text without a log line.
        co_return errorText(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> Services::cancelSubscriptionRenewal(QString subscriptionId)
{
    // Name and verb have to match, because the verb ends up in the text shown when this function
    // fails.
    co_return co_await callSubscriptionRenewal(std::move(subscriptionId), QStringLiteral("cancelSubscriptionRenewal"),
                                               QStringLiteral("cancel"));
}

QCoro::Task<std::optional<QString>> Services::reactivateSubscriptionRenewal(QString subscriptionId)
{
    co_return co_await callSubscriptionRenewal(std::move(subscriptionId),
                                               QStringLiteral("reactivateSubscriptionRenewal"),
                                               QStringLiteral("reactivate"));
}

// Best effort: the task has no value and failures of the call end as log lines, so a caller cannot
// learn whether the sync took place.
QCoro::Task<void> Services::syncOrvaneSubscriptions(QString projectId)
{
    const QString name = QStringLiteral("syncOrvaneSubscriptions");
    // Returns without a log line, so a silent log does not prove that a sync was made.
    if (!isAnswered(name))
        co_return;
    QVariantMap request;
    // A blank project id sends an empty request instead of an empty member.
    catalogueSetWhenNonBlank(request, QStringLiteral("projectId"), projectId, true);
    try {
        const QString endpoint = AppConstant::backendFunctionEndpoint(name);
        co_await _callFirebaseCallableUrl(std::move(request), name, endpoint);
    } catch (const OrvaneCallableException &e) {
        log(SecretRedaction::redact(name + QStringLiteral(" failed: ") + e.code() + QLatin1Char(' ') + e.message()));
    } catch (...) {
        // Unlike logCallableFailure, this also logs failures of other types, since no caller will
        // ever see them.
        log(SecretRedaction::redact(name + QStringLiteral(" failed: ") + errorText(std::current_exception())));
    }
}

QCoro::Task<std::optional<QVariantMap>> Services::createSupportSubscriptionCheckout(QString projectId,
                                                                                    QString projectName,
                                                                                    QString period)
{
    QVariantMap request{{QStringLiteral("projectId"), projectId},
                                {QStringLiteral("projectName"), projectName},
                                {QStringLiteral("period"), period}};
    co_return co_await callMap(std::move(request),
                               QStringLiteral("createSupportSubscriptionCheckout"), FailureLog::CodeAndMessage);
}

// ---- Sales and user administration -------------------------------------------

QCoro::Task<std::optional<QVariantMap>> Services::getSalesAdminOverview(QString periodScope, int year,
                                                                        std::optional<int> month)
{
    // The year is sent for any scope. The scope text is passed on unchecked against `month`, so
    // the caller must keep the two consistent.
    QVariantMap request{{QStringLiteral("periodScope"), periodScope}, {QStringLiteral("year"), year}};
    // Leaves the month out when unset; an empty optional, not 0, is the way to say "no month".
    catalogueSetWhenSet(request, QStringLiteral("month"), month);
    co_return co_await callMap(std::move(request), QStringLiteral("getSalesAdminOverview"),
                               FailureLog::CodeAndMessage);
}

QCoro::Task<std::optional<QVariantMap>> Services::getSalesTeamReps(int year, int month)
{
    // The scope is fixed to "month", which is why both numbers are required here and not in
    // getSalesAdminOverview. Year 2031 and month 3 give {"periodScope": "month", "year": 2031,
    // "month": 3}.
    QVariantMap request{{QStringLiteral("periodScope"), QStringLiteral("month")},
                                {QStringLiteral("year"), year},
                                {QStringLiteral("month"), month}};
    co_return co_await callMap(std::move(request),
                               QStringLiteral("getSalesTeamReps"), FailureLog::CodeAndMessage);
}

QCoro::Task<std::optional<QVariantMap>> Services::rotateSalesReferralCode()
{
    // The request is empty: no argument says whose code is to be replaced.
    co_return co_await callMap(QVariantMap(), QStringLiteral("rotateSalesReferralCode"), FailureLog::CodeAndMessage);
}

QCoro::Task<std::optional<QVariantMap>> Services::listSalesPortfolioMembers()
{
    // Asks for a single page of limited size; the request has no cursor or offset.
    QVariantMap request{{QStringLiteral("limit"), salesPortfolioPageLimit}};
    co_return co_await callMap(std::move(request),
                               QStringLiteral("listSalesPortfolioMembers"), FailureLog::CodeAndMessage);
}

QCoro::Task<std::optional<QVariantMap>> Services::searchUsersForSales(QString email)
{
    // Only outer spaces are removed; the case of the address is left as typed.
    QVariantMap request{{QStringLiteral("email"), email.trimmed()}};
    co_return co_await callMap(std::move(request), QStringLiteral("searchUsersForSales"),
                               FailureLog::CodeAndMessage);
}

QCoro::Task<std::optional<QVariantMap>> Services::promoteUserToSales(QString targetUid)
{
    // Ids are trimmed in this and the following administration calls, so a pasted " u1 " names the
    // same user as "u1".
    QVariantMap request{{QStringLiteral("targetUid"), targetUid.trimmed()}};
    co_return co_await callMap(std::move(request),
                               QStringLiteral("promoteUserToSales"), FailureLog::CodeAndMessage);
}

QCoro::Task<std::optional<QVariantMap>> Services::promoteUserToSalesManager(QString targetUid)
{
    // Identical to the request of promoteUserToSales; the function name alone decides which role
    // is asked for.
    QVariantMap request{{QStringLiteral("targetUid"), targetUid.trimmed()}};
    co_return co_await callMap(std::move(request),
                               QStringLiteral("promoteUserToSalesManager"), FailureLog::CodeAndMessage);
}

QCoro::Task<std::optional<QVariantMap>> Services::setSalesRepCommissionPercent(QString targetUid,
                                                                               int commissionPercent)
{
    // The percentage is a whole number and is always sent, so 0 is an explicit setting and not a
    // missing one.
    QVariantMap request{{QStringLiteral("targetUid"), targetUid.trimmed()},
                                {QStringLiteral("commissionPercent"), commissionPercent}};
    co_return co_await callMap(std::move(request),
                               QStringLiteral("setSalesRepCommissionPercent"), FailureLog::CodeAndMessage);
}

QCoro::Task<std::optional<QVariantMap>> Services::adminSetUserBanned(QString targetUid, bool banned)
{
    // Sent as true and as false, so one function both sets and lifts a ban. Leaving out false, as
    // setSiteDomain does with `remove`, would lose the second meaning.
    QVariantMap request{{QStringLiteral("targetUid"), targetUid.trimmed()}, {QStringLiteral("banned"), banned}};
    co_return co_await callMap(std::move(request),
                               QStringLiteral("adminSetUserBanned"), FailureLog::CodeAndMessage);
}

QCoro::Task<std::optional<QVariantMap>> Services::adminSetUserTokenBalance(QString targetUid, QString mode,
                                                                           qint64 amount, QString note)
{
    // Mode and amount belong together and are passed on as given; an amount of 0 or below is sent
    // too, since it is inserted directly.
    QVariantMap request{
        {QStringLiteral("targetUid"), targetUid.trimmed()},
        {QStringLiteral("mode"), mode},
        {QStringLiteral("amount"), amount},
    };
    catalogueSetWhenNonBlank(request, QStringLiteral("note"), note, true);
    co_return co_await callMap(std::move(request), QStringLiteral("adminSetUserTokenBalance"),
                               FailureLog::CodeAndMessage);
}

// ---- Staff release tool --------------------------------------------------------

QCoro::Task<std::optional<QVariantMap>> Services::publishAppRelease(QString version, QString changelogTitle,
                                                                    QString changelogBody,
                                                                    std::optional<QString> macStoragePath,
                                                                    std::optional<QString> windowsStoragePath)
{
    QVariantMap request{
        {QStringLiteral("version"), version},
        {QStringLiteral("changelogTitle"), changelogTitle},
        {QStringLiteral("changelogBody"), changelogBody},
    };
    // Each path is optional by itself, so a release can name one platform only: a set mac path
    // with an unset Windows path adds just macStoragePath. A path that is set but empty is still
    // sent.
    catalogueSetWhenSet(request, QStringLiteral("macStoragePath"), macStoragePath);
    catalogueSetWhenSet(request, QStringLiteral("windowsStoragePath"), windowsStoragePath);
    // Uses its own time limit in place of the default of callMap.
    co_return co_await callMap(std::move(request), QStringLiteral("publishAppRelease"), FailureLog::CodeAndMessage,
                               publishAppReleaseTimeoutMs);
}

QCoro::Task<void> Services::sendNotificationFireBaseNJS()
{
    co_return;
}

} // namespace orvane
