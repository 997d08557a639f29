/*
 * Holds the hosting state of one project and runs the status reads, publishing, unpublishing and
 * checkouts that change it. Server replies enter through _refreshStatus, which writes the members,
 * and its callers then notify the listeners. The publish and checkout coroutines return no text on
 * success and a text for the user on failure, while a load or refresh puts its failure in m_error.
 * A checkout first joins a payment already waiting under the same key, otherwise creates a
 * session, waits for payment and rereads what the payment changed. The setters hold the choices
 * that the next hosting checkout sends.
 */
#include "app/publish/controller_hosting.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/billing/hosted_checkout.h"
#include "app/billing/hosting_fleet_helper.h"
#include "app/billing/hosting_plan_pricing_helper.h"
#include "app/billing/token_checkout_launch.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/platform/product_analytics_helper.h"
#include "app/project/controller_project.h"
#include "app/publish/hosting_status_reply.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/toolchain/hosted_preview_error_helper.h"
#include "app/workspace/workspace_gateway_client.h"

namespace orvane {

namespace {

// Also serves as the probe for a back end that hosts sites: both _refreshStatus and publishSite
// ask whether this function is answered before they do anything else with the server.
const QString kHostingStatusFunction = QStringLiteral("getSiteHostingStatus");
const QString kLoadFailedText = QStringLiteral("Could not load hosting status.");
const QString kRefreshFailedText = QStringLiteral("Could not refresh hosting status.");
const QString kPublishFailedText = QStringLiteral("Could not publish this site.");
const QString kUnpublishFailedText = QStringLiteral("Could not unpublish this site.");
const QString kParkedText = QStringLiteral("This site is parked. Renew hosting or wait for quota to reset.");
const QString kCancelledText = QStringLiteral("Checkout was cancelled.");
// Used both when a checkout call gives no reply and as the fallback when one throws without a
// usable message.
const QString kNoReplyText = QStringLiteral("Could not start checkout. Check your connection.");
const QString kUnavailableText = QStringLiteral("Checkout is unavailable right now. Try again later.");
const QString kNotCompletedText = QStringLiteral("Checkout was not completed.");

} // namespace

// True only for an entitled project with no release yet. An id of "  " trims to empty and counts
// as none, so ("  ", true) gives true, while ("r7", true) gives false and leaves the existing
// release alone.
bool HostingFirstPublishHelper::shouldPublishAfterCheckout(const QString &currentReleaseId, bool entitled)
{
    return entitled && currentReleaseId.trimmed().isEmpty();
}

// Reports a failed first publish without hiding that the payment went through. A missing or blank
// message gives just "Hosting is active."; "Build failed" is trimmed and put after the hint to tap
// Publish.
QString HostingFirstPublishHelper::checkoutFollowUpMessage(const std::optional<QString> &message)
{
    const QString trimmed = message ? message->trimmed() : QString();
    if (trimmed.isEmpty())
        return QStringLiteral("Hosting is active.");
    return QStringLiteral("Hosting is active, but the first publish did not finish. Tap Publish so the URL goes live. ") +
           trimmed;
}

ControllerHosting::ControllerHosting(WorkspaceGatewayClient *gateway)
    : m_gateway(gateway ? gateway : &WorkspaceGatewayClient::instance())
{
}

ControllerHosting::~ControllerHosting() = default;

// Rethrows the stored exception so that the catch clauses can sort it by type. An empty result
// means there was no usable message, and callers fill in their own text with value_or. The pointer
// must not be null, because std::rethrow_exception has no defined behaviour for that; refresh()
// tests for it first.
std::optional<QString> ControllerHosting::_callableMessage(const std::exception_ptr &error)
{
    const auto nonEmpty = [](const QString &text) -> std::optional<QString> {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        return trimmed;
    };
    try {
        std::rethrow_exception(error);
    } catch (const OrvaneCallableException &e) {
        return nonEmpty(e.message());
    } catch (const OrvaneError &e) {
        // State errors carry text written for the user, such as kLoadFailedText thrown below, so
        // it is passed on as it stands unless blank. Other kinds take their wording from text().
        if (e.kind() == OrvaneError::Kind::State)
            return nonEmpty(e.message());
        return e.text();
    } catch (...) {
        return errorText(error);
    }
}

// Reads the status and copies it into the members, throwing on failure and leaving the
// notification to the caller. It returns quietly, with nothing written, if the controller is gone
// or holds another project by then. The caller therefore has to have m_projectId set to this id
// for the reply to count.
QCoro::Task<void> ControllerHosting::_refreshStatus(QString projectId)
{
    // The embedded back end hosts no sites: nothing is asked.
    if (!Services::isAnswered(kHostingStatusFunction))
        throw OrvaneError(OrvaneError::Kind::State, Services::siteHostingNotConfiguredText);
    // The controller can go while the call is out (a container reset): its
    // reply then finds nothing to write into.
    const QPointer<ControllerHosting> self(this);
    QCoro::Task<std::optional<QVariantMap>> asking = Services::instance().getSiteHostingStatus(projectId);
    const std::optional<QVariantMap> reply = co_await std::move(asking);
    if (!self)
        co_return;
    // An absent reply becomes a State error, so its text reaches the user through
    // _callableMessage.
    if (!reply)
        throw OrvaneError(OrvaneError::Kind::State, kLoadFailedText);
    // A reply for a project no longer held must not overwrite the one that
    // replaced it.
    if (m_projectId != projectId)
        co_return;
    // The whole reply is parsed before the first member is written, so an exception from the
    // parsing leaves the earlier state intact.
    const HostingStatusReply status = HostingStatusReply::fromMap(*reply, projectId);
    m_entitled = status.entitled;
    m_accountStorage = status.accountStorage;
    m_domainPurchaseAvailable = status.domainPurchaseAvailable;
    m_accountDomains = status.accountDomains;
    m_hosting = status.hosting;
    // Without a site the draft keeps its value. With one, each read replaces the draft by the mode
    // the server reports.
    if (status.hasSite)
        m_draftEdgeMode = status.hosting.edgeMode;
    m_deploys = status.deploys;
}

// Makes a project the held one and reads its status. A blank id changes nothing. If "b" is loaded
// while "a" is still out, the reply for "a" is dropped in _refreshStatus, and the check after the
// catch stops that call from ending the loading state that now belongs to "b".
QCoro::Task<void> ControllerHosting::loadForProject(QString projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        co_return;
    // Has to be set before the read starts, since _refreshStatus compares it with the id it asked
    // for and would discard the reply.
    m_projectId = id;
    m_isLoading = true;
    m_error.reset();
    m_domainResults.clear();
    m_accountDomains.clear();
    m_domainSearchError.reset();
    m_checkingDomain.reset();
    m_transferAuthCode.reset();
    notifyListeners();
    const QPointer<ControllerHosting> self(this);
    std::optional<QString> failure;
    try {
        QCoro::Task<void> reading = _refreshStatus(id);
        co_await std::move(reading);
    } catch (...) {
        failure = _callableMessage(std::current_exception()).value_or(kLoadFailedText);
    }
    if (!self || m_projectId != id)
        co_return;
    if (failure)
        m_error = failure;
    m_isLoading = false;
    notifyListeners();
}

// Rereads the held project without raising m_isLoading or clearing the domain search, unlike
// loadForProject. It does nothing until a project has been loaded.
QCoro::Task<void> ControllerHosting::refresh()
{
    if (!m_projectId || m_projectId->isEmpty())
        co_return;
    const QString id = *m_projectId;
    const QPointer<ControllerHosting> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> reading = _refreshStatus(id);
        co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A success stores an empty value, which clears an earlier error. If another project was
    // loaded meanwhile, its error is left alone.
    if (m_projectId == id)
        m_error = failure ? _callableMessage(failure).value_or(kRefreshFailedText) : std::optional<QString>();
    notifyListeners();
}

// Builds the site in release mode, then rereads the status so that the members show the new
// deploy. A parked site is turned away before any work starts.
QCoro::Task<std::optional<QString>> ControllerHosting::publishSite(ProjectModel project)
{
    if (m_hosting.parked)
        co_return kParkedText;
    // The embedded build is a loopback preview, not a published site.
    if (!Services::isAnswered(kHostingStatusFunction))
        co_return Services::siteHostingNotConfiguredText;
    m_isBusy = true;
    notifyListeners();
    std::optional<QString> result;
    try {
        WebBuildOptions options;
        options.mode = QStringLiteral("release");
        const std::optional<QString> chatId = appContainer().read<ControllerAiAssistant>().chat().selectedChatId();
        QCoro::Task<std::optional<QString>> building = m_gateway->buildWeb(chatId, project.uid, options);
        const std::optional<QString> address = co_await std::move(building);
        // Read before the address is checked, so the members are brought up to date even when the
        // build returned no address.
        QCoro::Task<void> reading = _refreshStatus(project.uid);
        co_await std::move(reading);
        if (!address || address->trimmed().isEmpty())
            result = kPublishFailedText;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The raw text is searched first, because build failures are recognised by markers inside
        // it. Text containing "out_of_memory" goes to HostedPreviewErrorHelper; anything else gets
        // the usual message or kPublishFailedText.
        const QString text = errorText(error);
        if (text.contains(QLatin1String("workspace_web_build")) || text.contains(QLatin1String("out_of_memory")))
            result = HostedPreviewErrorHelper::userMessage(text);
        else
            result = _callableMessage(error).value_or(kPublishFailedText);
    }
    // Both outcomes arrive here, as the catch takes every exception and nothing returns from
    // inside the try. An early return added there would leave the busy state on.
    m_isBusy = false;
    notifyListeners();
    co_return result;
}

// Follows the same course as publishSite. The members change only through the status read after
// the removal, not by guessing its effect locally.
QCoro::Task<std::optional<QString>> ControllerHosting::unpublishSite(ProjectModel project)
{
    if (!Services::isAnswered(QStringLiteral("unpublishProjectSite")))
        co_return Services::siteHostingNotConfiguredText;
    m_isBusy = true;
    notifyListeners();
    std::optional<QString> result;
    try {
        QCoro::Task<std::optional<QVariantMap>> removing = Services::instance().unpublishProjectSite(project.uid);
        co_await std::move(removing);
        QCoro::Task<void> reading = _refreshStatus(project.uid);
        co_await std::move(reading);
    } catch (...) {
        result = _callableMessage(std::current_exception()).value_or(kUnpublishFailedText);
    }
    m_isBusy = false;
    notifyListeners();
    co_return result;
}

// The last stage shared by both checkouts: turns a session reply into a payment and the payment
// into a result. The screen is tested first because it may have been destroyed while the session
// was being created. No reply and a reply that cannot be read as a launch get different texts.
// Only a completed payment is reported to analytics as a success.
QCoro::Task<std::optional<QString>> ControllerHosting::runPurchase(QPointer<QWidget> screen, QString key,
                                                                    QString purpose, std::optional<QVariantMap> reply)
{
    if (!screen)
        co_return kCancelledText;
    if (!reply)
        co_return kNoReplyText;
    const std::optional<TokenCheckoutLaunch> launch = TokenCheckoutLaunch::fromMap(*reply);
    if (!launch)
        co_return kUnavailableText;
    // Waits under the same key that the callers give to joinWaiting, which is how a second press
    // finds this payment.
    QCoro::Task<bool> paying = m_waits.run(screen, key, *launch);
    const bool paid = co_await std::move(paying);
    if (!paid)
        co_return kNotCompletedText;
    appContainer().read<ProductAnalyticsHelper>().checkoutSucceeded(purpose);
    co_return std::nullopt;
}

// Sells hosting for a project and, if it has never been published, publishes it straight after the
// payment.
QCoro::Task<std::optional<QString>> ControllerHosting::startCheckout(QPointer<QWidget> screen, ProjectModel project)
{
    const QString name = QStringLiteral("createHostingCheckout");
    if (!Services::isAnswered(name))
        co_return Services::paymentsNotConfiguredText;
    const QString key = HostedCheckoutWaits::keyOf(QStringLiteral("hosting"), project.uid);
    // A second press while the first checkout waits creates no second
    // session (it could be paid twice): it joins the waiting one.
    QCoro::Task<std::optional<bool>> joining = m_waits.joinWaiting(screen, key);
    const std::optional<bool> joined = co_await std::move(joining);
    // Three cases: empty means no checkout was waiting and a new one is needed, true means the
    // joined one was paid, false that it was not. A joined call stops here because the first
    // caller does the reloading and publishing.
    if (joined)
        co_return *joined ? std::nullopt : std::optional<QString>(kNotCompletedText);
    // Counted after the join, so a repeated press is not recorded as another started checkout.
    appContainer().read<ProductAnalyticsHelper>().checkoutStarted(QStringLiteral("hosting"));
    try {
        const QString period = m_checkoutPeriod == BillingPeriod::yearly ? QStringLiteral("yearly")
                                                                         : QStringLiteral("monthly");
        // The plan, period and fleet choice are taken from the members at this moment; setter
        // calls made later do not alter this session.
        QCoro::Task<std::optional<QVariantMap>> creating = Services::instance().createHostingCheckout(
            project.uid, project.name, period, m_checkoutPlanId, m_fleetSlug, m_fleetMode, m_fleetRegion);
        const std::optional<QVariantMap> reply = co_await std::move(creating);
        QCoro::Task<std::optional<QString>> purchasing =
            runPurchase(screen, key, QStringLiteral("hosting"), reply);
        const std::optional<QString> outcome = co_await std::move(purchasing);
        if (outcome)
            co_return outcome;
        // Must come before the publish decision, which needs the entitlement and release id as
        // they stand after payment. It also makes this project the held one. A failed load ends in
        // m_error instead of throwing here.
        QCoro::Task<void> loading = loadForProject(project.uid);
        co_await std::move(loading);
        QCoro::Task<void> counting = appContainer().read<ControllerProject>().refreshStorageBundleCounts(project.uid);
        co_await std::move(counting);
        if (HostingFirstPublishHelper::shouldPublishAfterCheckout(m_hosting.currentReleaseId, m_entitled)) {
            QCoro::Task<std::optional<QString>> publishing = publishSite(project);
            const std::optional<QString> published = co_await std::move(publishing);
            if (published)
                co_return HostingFirstPublishHelper::checkoutFollowUpMessage(published);
        }
        co_return std::nullopt;
    } catch (...) {
        co_return _callableMessage(std::current_exception()).value_or(kNoReplyText);
    }
}

// Sells larger sizes, passing the three numbers on unchanged. It shares the join and payment steps
// with startCheckout but never publishes.
QCoro::Task<std::optional<QString>> ControllerHosting::startStorageBundleCheckout(QPointer<QWidget> screen, qint64 cpu,
                                                                                  StorageBundleKind kind,
                                                                                  ProjectModel project, qint64 ramGb,
                                                                                  qint64 storageGb)
{
    const QString name = QStringLiteral("createStorageBundleCheckout");
    if (!Services::isAnswered(name))
        co_return Services::paymentsNotConfiguredText;
    const QString wireKind = StorageBundleKinds::toWire(kind);
    // The kind is part of the key, so checkouts of different kinds for one project wait
    // separately. With the project alone, a press for one kind would join the payment for another.
    const QString key = HostedCheckoutWaits::keyOf(QStringLiteral("storage_") + wireKind, project.uid);
    QCoro::Task<std::optional<bool>> joining = m_waits.joinWaiting(screen, key);
    const std::optional<bool> joined = co_await std::move(joining);
    if (joined)
        co_return *joined ? std::nullopt : std::optional<QString>(kNotCompletedText);
    appContainer().read<ProductAnalyticsHelper>().checkoutStarted(QStringLiteral("storage"));
    try {
        QCoro::Task<std::optional<QVariantMap>> creating = Services::instance().createStorageBundleCheckout(
            project.uid, project.name, wireKind, cpu, ramGb, storageGb);
        const std::optional<QVariantMap> reply = co_await std::move(creating);
        QCoro::Task<std::optional<QString>> purchasing =
            runPurchase(screen, key, QStringLiteral("storage"), reply);
        const std::optional<QString> outcome = co_await std::move(purchasing);
        if (outcome)
            co_return outcome;
        QCoro::Task<void> counting = appContainer().read<ControllerProject>().refreshStorageBundleCounts(project.uid);
        co_await std::move(counting);
        // Only this kind needs the hosting state reread; for the others the refreshed counts are
        // enough.
        if (kind == StorageBundleKind::hosting) {
            QCoro::Task<void> loading = loadForProject(project.uid);
            co_await std::move(loading);
        }
        co_return std::nullopt;
    } catch (...) {
        co_return _callableMessage(std::current_exception()).value_or(kNoReplyText);
    }
}

// Blank or unchanged input is ignored without a notification. Case is kept, unlike in the region
// and mode setters.
void ControllerHosting::setFleetSlug(const QString &slug)
{
    const QString trimmed = slug.trimmed();
    if (trimmed.isEmpty() || trimmed == m_fleetSlug)
        return;
    m_fleetSlug = trimmed;
    notifyListeners();
}

// Keeps the chosen size if the current mode and region still offer it, otherwise takes the first
// one offered. With "b" chosen, an offer of "a", "b" changes nothing, while "a", "c" selects "a".
// An empty offer leaves the choice as it is. It does not notify, so its callers announce both
// changes at once.
void ControllerHosting::reselectFleetSlug()
{
    const QList<HostingFleetSize> offered = HostingFleetHelper::visible(m_fleetMode, m_fleetRegion);
    if (offered.isEmpty())
        return;
    for (const HostingFleetSize &size : offered) {
        if (size.slug == m_fleetSlug)
            return;
    }
    m_fleetSlug = offered.first().slug;
}

void ControllerHosting::setFleetRegion(const QString &region)
{
    // Normalized before comparing, so " EU " is the same as a held "eu" and triggers nothing.
    const QString key = region.trimmed().toLower();
    if (key.isEmpty() || key == m_fleetRegion)
        return;
    m_fleetRegion = key;
    reselectFleetSlug();
    notifyListeners();
}

void ControllerHosting::setFleetMode(const QString &mode)
{
    const QString key = mode.trimmed().toLower();
    if (key.isEmpty() || key == m_fleetMode)
        return;
    m_fleetMode = key;
    // Runs after the mode is stored, because it looks up the offer by m_fleetMode, and before the
    // notification, so listeners read the mode and size together.
    reselectFleetSlug();
    notifyListeners();
}

// A plan that is not sellable is ignored silently and the earlier choice stays, so a caller that
// needs to know must read the plan back.
void ControllerHosting::setCheckoutPlanId(const QString &planId)
{
    const QString trimmed = planId.trimmed();
    if (trimmed.isEmpty() || trimmed == m_checkoutPlanId || !HostingPlanPricingHelper::isSellable(trimmed))
        return;
    m_checkoutPlanId = trimmed;
    notifyListeners();
}

void ControllerHosting::setCheckoutPeriod(BillingPeriod period)
{
    if (period == m_checkoutPeriod)
        return;
    m_checkoutPeriod = period;
    notifyListeners();
}

} // namespace orvane
