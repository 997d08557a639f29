/*
 * Buys, looks up, links, removes and transfers domain names through Services and keeps the
 * controller's state in step. Apart from the purchase, which waits in m_waits and then polls, an
 * operation checks its input, sets a flag, tells listeners, awaits the back end, turns a thrown
 * error into a sentence, clears the flag and tells listeners again. Operations that change the
 * site finish with _refreshStatus, so m_hosting follows the back end. Linking, unlinking and
 * removing share one path, from changeNamedDomain through runDomainChange to callDomainChange.
 */
#include "app/publish/controller_hosting.h"

#include "app/billing/token_checkout_launch.h"
#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/publish/hosting_dns_records_helper.h"
#include "app/platform/product_analytics_helper.h"
#include "app/remote/services.h"
#include "app/ui/task_progress.h"

namespace orvane {

namespace {

const QString kPlanRequiredText = QStringLiteral("Buy a hosting plan to link a custom domain. SSL is included.");
const QString kDomainCancelledText = QStringLiteral("Checkout was cancelled.");
const QString kDomainNoReplyText = QStringLiteral("Could not start checkout. Check your connection.");
const QString kDomainUnavailableText = QStringLiteral("Checkout is unavailable right now. Try again later.");
const QString kDomainNotCompletedText = QStringLiteral("Checkout was not completed.");
const QString kDomainRefreshFailedText = QStringLiteral("Could not refresh hosting status.");

// Brings a name to the one form that is compared and sent, so " Example.COM " and "example.com"
// count as the same name. It checks nothing else: an empty result is for the caller to refuse.
QString domainKey(const QString &text)
{
    return text.trimmed().toLower();
}

QString authCodeOf(const std::optional<QVariantMap> &reply)
{
    if (!reply)
        return QString();
    const QVariant code = reply->value(QStringLiteral("authCode"));
    if (!code.isValid() || code.isNull())
        return QString();
    return code.toString().trimmed();
}

} // namespace

// Changes only the local draft, which goes out with the next saveCustomDomain or
// removeCustomDomain.
void ControllerHosting::setDraftEdgeMode(HostingEdgeMode mode)
{
    if (mode == m_draftEdgeMode)
        return;
    m_draftEdgeMode = mode;
    notifyListeners();
}

// Refuses before anything is sent, in this order: payments not answered, no plan, no name. The
// cleaned name goes into the wait's key together with the project's uid, so a difference in case
// or blanks does not hide a checkout that is already waiting.
QCoro::Task<std::optional<QString>> ControllerHosting::startDomainCheckout(QPointer<QWidget> screen, QString domain,
                                                                         ProjectModel project)
{
    if (!Services::isAnswered(QStringLiteral("createDomainCheckout")))
        co_return Services::paymentsNotConfiguredText;
    if (!m_entitled)
        co_return kPlanRequiredText;
    const QString name = domainKey(domain);
    if (name.isEmpty())
        co_return QStringLiteral("Choose a domain from the search results.");
    const QString key = HostedCheckoutWaits::keyOf(QStringLiteral("domain"), project.uid, name);
    // A second Buy while this name's checkout waits opens the waiting page
    // instead of a second session that could be paid twice.
    QCoro::Task<std::optional<bool>> joining = m_waits.joinWaiting(screen, key);
    const std::optional<bool> joined = co_await std::move(joining);
    // An empty answer means there was nothing to join, and a new checkout follows. A joined wait
    // that was paid ends here, because the call that opened it does the counting and polling.
    if (joined)
        co_return *joined ? std::nullopt : std::optional<QString>(kDomainNotCompletedText);
    appContainer().read<ProductAnalyticsHelper>().checkoutStarted(QStringLiteral("domain"));
    try {
        QCoro::Task<std::optional<QVariantMap>> creating =
            Services::instance().createDomainCheckout(project.uid, project.name, name);
        const std::optional<QVariantMap> reply = co_await std::move(creating);
        // The widget can be destroyed while the request is away, and QPointer then reads as null.
        // Tested before the reply, so a closed screen is told as a cancelled checkout whatever
        // reply came back.
        if (!screen)
            co_return kDomainCancelledText;
        if (!reply)
            co_return kDomainNoReplyText;
        const std::optional<TokenCheckoutLaunch> launch = TokenCheckoutLaunch::fromMap(*reply);
        if (!launch)
            co_return kDomainUnavailableText;
        QCoro::Task<bool> paying = m_waits.run(screen, key, *launch);
        const bool paid = co_await std::move(paying);
        if (!paid)
            co_return kDomainNotCompletedText;
        appContainer().read<ProductAnalyticsHelper>().checkoutSucceeded(QStringLiteral("domain"));
        QCoro::Task<void> polling = _pollUntilDomainAttached(name, project.uid);
        co_await std::move(polling);
        // Paid is success, whatever the poll saw. _pollUntilDomainAttached catches its own read
        // failures, so an unreadable status lands in m_error and does not turn a paid purchase
        // into a failed one.
        co_return std::nullopt;
    } catch (...) {
        co_return _callableMessage(std::current_exception())
            .value_or(QStringLiteral("Could not start domain checkout. Check your connection."));
    }
}

// Expects domain already in domainKey form, since only the names from the status are cleaned
// before comparing. Makes at most 8 reads, each followed by a 2000 ms pause unless it ends the
// poll, so the pauses add up to 16 seconds at most. One failed read ends it.
QCoro::Task<void> ControllerHosting::_pollUntilDomainAttached(QString domain, QString projectId)
{
    for (int attempt = 0; attempt < attachPollTries; ++attempt) {
        try {
            QCoro::Task<void> reading = _refreshStatus(projectId);
            co_await std::move(reading);
        } catch (...) {
            m_error = _callableMessage(std::current_exception()).value_or(kDomainRefreshFailedText);
            notifyListeners();
            co_return;
        }
        m_error.reset();
        notifyListeners();
        if (domainKey(m_hosting.ownedDomain.value_or(QString())) == domain)
            co_return;
        const bool pending = domainKey(m_hosting.pendingDomainName.value_or(QString())) == domain;
        // A pending name with an error text ends the poll at once, as there is a reason to show.
        // Without one it gets until attempt 3, the fourth read, after three pauses or about 6
        // seconds. A name that is neither owned nor pending uses up all tries.
        if (pending && (!m_hosting.lastError.value_or(QString()).trimmed().isEmpty() || attempt >= 3))
            co_return;
        QCoro::Task<void> waiting = Clock::delay(attachPollIntervalMs);
        co_await std::move(waiting);
    }
}

// Looks up one exact name and merges the answer into m_domainResults. m_checkingDomain holds the
// name under check and is also the lock: a second call while it is set answers none without
// asking.
QCoro::Task<std::optional<QString>> ControllerHosting::checkDomainAvailability(QString domain)
{
    const QString name = domainKey(domain);
    if (name.isEmpty())
        co_return QStringLiteral("Choose a domain to check.");
    if (m_checkingDomain)
        co_return std::nullopt;
    if (!Services::isAnswered(QStringLiteral("searchDomains")))
        co_return Services::siteHostingNotConfiguredText;
    // Set before the first suspension, so a call arriving during the event loop turn already finds
    // the check taken. Listeners hear of it only after that turn.
    m_checkingDomain = name;
    QCoro::Task<void> turning = nextEventLoopTurn();
    co_await std::move(turning);
    notifyListeners();
    std::optional<QString> result;
    try {
        QCoro::Task<std::optional<QVariantMap>> asking = Services::instance().searchDomains(QString(), name);
        const std::optional<QVariantMap> reply = co_await std::move(asking);
        if (!reply) {
            result = QStringLiteral("Could not check this domain.");
        } else {
            // QVariant would turn a text such as "true" into true as well, so the type is tested
            // first; a missing key or another type counts as not ready.
            m_registrarReady = reply->value(QStringLiteral("registrarReady")).typeId() == QMetaType::Bool &&
                               reply->value(QStringLiteral("registrarReady")).toBool();
            const QVariant results = reply->value(QStringLiteral("results"));
            const QVariantList list = results.typeId() == QMetaType::QVariantList ? results.toList() : QVariantList();
            if (!list.isEmpty() && list.first().typeId() == QMetaType::QVariantMap) {
                const DomainSearchResultModel fresh = DomainSearchResultModel::fromMap(list.first().toMap());
                QList<DomainSearchResultModel> updated;
                bool matched = false;
                // Replaces a known row in place to keep the order, or puts a new name in front.
                // With rows one.example and two.example, a fresh two.example stays second, while
                // six.example gives six.example, one.example, two.example.
                for (const DomainSearchResultModel &entry : m_domainResults) {
                    if (entry.domain == fresh.domain) {
                        updated << fresh;
                        matched = true;
                    } else {
                        updated << entry;
                    }
                }
                if (!matched)
                    updated.prepend(fresh);
                m_domainResults = updated;
            }
        }
    } catch (...) {
        result = _callableMessage(std::current_exception()).value_or(QStringLiteral("Could not check this domain."));
    }
    // Stands after the try so that success and failure both pass it; a lock left set would make
    // later checks return at once.
    m_checkingDomain.reset();
    notifyListeners();
    co_return result;
}

// Replaces m_domainResults as a whole, unlike checkDomainAvailability. No reply or a thrown error
// leaves the earlier rows in place, while a reply without a list of results empties them. A search
// started during another one is dropped and answers none.
QCoro::Task<std::optional<QString>> ControllerHosting::searchDomains(QString query)
{
    const QString text = query.trimmed();
    if (text.size() < 2)
        co_return QStringLiteral("Enter at least two characters.");
    if (m_isSearchingDomains)
        co_return std::nullopt;
    if (!Services::isAnswered(QStringLiteral("searchDomains")))
        co_return Services::siteHostingNotConfiguredText;
    m_isSearchingDomains = true;
    m_domainSearchError.reset();
    QCoro::Task<void> turning = nextEventLoopTurn();
    co_await std::move(turning);
    notifyListeners();
    std::optional<QString> result;
    try {
        QCoro::Task<std::optional<QVariantMap>> asking = Services::instance().searchDomains(text);
        const std::optional<QVariantMap> reply = co_await std::move(asking);
        if (!reply) {
            result = QStringLiteral("Could not search domains. Check your connection.");
        } else {
            const QVariant ready = reply->value(QStringLiteral("registrarReady"));
            m_registrarReady = ready.typeId() == QMetaType::Bool && ready.toBool();
            const QVariant results = reply->value(QStringLiteral("results"));
            QList<DomainSearchResultModel> found;
            if (results.typeId() == QMetaType::QVariantList) {
                for (const QVariant &entry : results.toList()) {
                    if (entry.typeId() != QMetaType::QVariantMap)
                        continue;
                    const DomainSearchResultModel model = DomainSearchResultModel::fromMap(entry.toMap());
                    if (!model.domain.isEmpty())
                        found << model;
                }
            }
            m_domainResults = found;
        }
    } catch (...) {
        // Keeps only a sentence the failure itself carries; without one m_domainSearchError stays
        // empty and the general text goes to the caller alone.
        m_domainSearchError = _callableMessage(std::current_exception());
        result = m_domainSearchError.value_or(QStringLiteral("Could not search domains."));
    }
    m_isSearchingDomains = false;
    notifyListeners();
    co_return result;
}

// The save and the status read share one try, so a returned sentence can also mean that the name
// was sent but the status could not be read afterwards.
QCoro::Task<std::optional<QString>> ControllerHosting::saveCustomDomain(QString hostname, ProjectModel project)
{
    const QString host = domainKey(hostname);
    if (host.isEmpty())
        co_return QStringLiteral("Enter a hostname such as ") + HostingDnsRecordsHelper::exampleWwwHost + QStringLiteral(".");
    if (host.contains(QLatin1String("://")) || host.contains(QLatin1Char('/')))
        co_return QStringLiteral("Enter only the hostname, without https://.");
    if (!Services::isAnswered(QStringLiteral("setSiteDomain")))
        co_return Services::siteHostingNotConfiguredText;
    m_isBusy = true;
    notifyListeners();
    std::optional<QString> result;
    try {
        QCoro::Task<std::optional<QVariantMap>> saving =
            Services::instance().setSiteDomain(project.uid, host, HostingEdgeModes::toWire(m_draftEdgeMode));
        co_await std::move(saving);
        QCoro::Task<void> reading = _refreshStatus(project.uid);
        co_await std::move(reading);
    } catch (...) {
        result = _callableMessage(std::current_exception()).value_or(QStringLiteral("Could not save this domain."));
    }
    m_isBusy = false;
    notifyListeners();
    co_return result;
}

// Expects a name already cleaned and checked by changeNamedDomain. texts refers to static data, so
// it stays valid across the awaits.
QCoro::Task<std::optional<QString>> ControllerHosting::runDomainChange(DomainOperation operation, QString domain,
                                                                     QString projectId)
{
    const DomainChangeTexts &texts = domainChangeTexts(operation);
    if (!Services::isAnswered(QString::fromLatin1(texts.callable)))
        co_return Services::siteHostingNotConfiguredText;
    // Taken before the first await, so changing the draft while the dialog runs does not alter
    // this call.
    const QString edgeMode = HostingEdgeModes::toWire(m_draftEdgeMode);
    const QString fallback = QString::fromUtf8(texts.fallback);
    m_isBusy = true;
    notifyListeners();
    std::optional<QString> result;
    try {
        TaskProgress &progress = appContainer().port<TaskProgress>();
        const QString progressText = QString::fromUtf8(texts.progressBefore) + domain + QString::fromUtf8(texts.progressAfter);
        // A coroutine lambda reads its captures from the closure, not from its own frame, so the
        // closure must live until the task ends. The status is read inside the task, so the dialog
        // covers that step and a failed read counts as a failed change.
        const TaskProgress::Task task = [this, &progress, operation, domain, edgeMode, progressText,
                                         projectId]() -> QCoro::Task<void> {
            progress.updateMessage(progressText);
            QCoro::Task<std::optional<QVariantMap>> calling = callDomainChange(operation, domain, edgeMode, projectId);
            co_await std::move(calling);
            progress.updateMessage(QStringLiteral("Updating site status…"));
            QCoro::Task<void> reading = _refreshStatus(projectId);
            co_await std::move(reading);
        };
        const QString success = QString::fromUtf8(texts.successText);
        QCoro::Task<void> running = progress.run(
            task, QString::fromUtf8(texts.title), [success] { return success; },
            [fallback](std::exception_ptr error) { return _callableMessage(error).value_or(fallback); }, domain,
            QString::fromLatin1(texts.icon));
        co_await std::move(running);
    } catch (...) {
        result = _callableMessage(std::current_exception()).value_or(fallback);
    }
    m_isBusy = false;
    notifyListeners();
    co_return result;
}

// callable must name the service that callDomainChange uses for the same operation, because
// isAnswered is asked by that name. That is why a removal has "setSiteDomain", the call that
// saving uses too.
const ControllerHosting::DomainChangeTexts &ControllerHosting::domainChangeTexts(DomainOperation operation)
{
    static const DomainChangeTexts link{"Choose a domain on your account.", "linkAccountDomain", "Attaching domain",
                                        "link", "Pointing ", " at this site…", "Domain attached",
                                        "Could not attach this domain."};
    static const DomainChangeTexts unlink{"Choose a domain to unlink.", "unlinkAccountDomain", "Unlinking domain",
                                          "link_off", "Keeping ", " on your account…", "Domain unlinked",
                                          "Could not unlink this domain."};
    static const DomainChangeTexts remove{"Choose a domain to remove.", "setSiteDomain", "Removing domain", "link_off",
                                          "Removing ", "…", "Domain removed", "Could not remove this domain."};
    switch (operation) {
    case DomainOperation::linkAccount:
        return link;
    case DomainOperation::unlinkAccount:
        return unlink;
    case DomainOperation::remove:
        break;
    }
    return remove;
}

QCoro::Task<std::optional<QVariantMap>> ControllerHosting::callDomainChange(DomainOperation operation, QString domain,
                                                                           QString edgeMode, QString projectId)
{
    Services &services = Services::instance();
    switch (operation) {
    case DomainOperation::linkAccount:
        return services.linkAccountDomain(projectId, domain);
    case DomainOperation::unlinkAccount:
        return services.unlinkAccountDomain(projectId, domain);
    case DomainOperation::remove:
        break;
    }
    // saveCustomDomain makes the same call without the last argument; here true marks it as a
    // removal.
    return services.setSiteDomain(projectId, domain, edgeMode, true);
}

// Not a coroutine itself: it hands on the task of changeNamedDomain, whose by-value parameters
// hold their own copies of the name and the uid, so project may end with this call.
QCoro::Task<std::optional<QString>> ControllerHosting::linkAccountDomain(QString domain, ProjectModel project)
{
    return changeNamedDomain(DomainOperation::linkAccount, std::move(domain), project.uid);
}

QCoro::Task<std::optional<QString>> ControllerHosting::unlinkAccountDomain(QString domain, ProjectModel project)
{
    return changeNamedDomain(DomainOperation::unlinkAccount, std::move(domain), project.uid);
}

QCoro::Task<std::optional<QString>> ControllerHosting::removeCustomDomain(QString hostname, ProjectModel project)
{
    return changeNamedDomain(DomainOperation::remove, std::move(hostname), project.uid);
}

// Tests the name before the plan, so an empty name is reported as such even on a site without a
// plan.
QCoro::Task<std::optional<QString>> ControllerHosting::changeNamedDomain(DomainOperation operation, QString domain,
                                                                       QString projectId)
{
    const QString name = domainKey(domain);
    if (name.isEmpty())
        co_return QString::fromUtf8(domainChangeTexts(operation).noDomain);
    // Only linking needs the plan; unlinking and removing stay open to a
    // site whose plan ended.
    if (operation == DomainOperation::linkAccount && !m_entitled)
        co_return kPlanRequiredText;
    QCoro::Task<std::optional<QString>> running = runDomainChange(operation, name, projectId);
    const std::optional<QString> result = co_await std::move(running);
    co_return result;
}

// Relies on the last status read for the owned name, so a status must have been loaded first. An
// empty code counts as a failure and skips the new status read.
QCoro::Task<std::optional<QString>> ControllerHosting::transferOwnedDomainOut(ProjectModel project)
{
    if (m_hosting.ownedDomain.value_or(QString()).trimmed().isEmpty())
        co_return QStringLiteral("Buy a domain from Orvane first, then transfer it to your own registrar.");
    if (!Services::isAnswered(QStringLiteral("transferOwnedDomainOut")))
        co_return Services::siteHostingNotConfiguredText;
    m_isBusy = true;
    notifyListeners();
    std::optional<QString> result;
    try {
        QCoro::Task<std::optional<QVariantMap>> asking = Services::instance().transferOwnedDomainOut(project.uid);
        const std::optional<QVariantMap> reply = co_await std::move(asking);
        const QString code = authCodeOf(reply);
        if (code.isEmpty()) {
            result = QStringLiteral("Could not issue an auth code for this domain.");
        } else {
            // Kept before the status read, so the code is still at hand when that read throws and
            // the method answers with a sentence.
            m_transferAuthCode = code;
            QCoro::Task<void> reading = _refreshStatus(project.uid);
            co_await std::move(reading);
        }
    } catch (...) {
        result = _callableMessage(std::current_exception())
                     .value_or(QStringLiteral("Could not start the transfer out. If this name is under 60 days old, "
                                              "wait and try again."));
    }
    m_isBusy = false;
    notifyListeners();
    co_return result;
}

} // namespace orvane
