/*
 * Runs the sales back-end calls as coroutines and keeps the replies that the pages show. The
 * public operations first call followUser(), then go through fetch(), which turns thrown errors
 * and replies that are not ok into a sentence. Those that write state after waiting remember
 * m_generation beforehand and leave the state alone if it has moved on, because a change of user
 * has reset it meanwhile. Admin and team loads run one at a time per user with a single waiting
 * slot, while the portfolio is loaded once per user.
 */
#include "app/sales/controller_sales.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/sales/sales_metrics_helper.h"

namespace orvane {

namespace {

const QString kRotateFunction = QStringLiteral("rotateSalesReferralCode");

// Checks the type first, so a missing key or a value that is not a map gives none; toMap() alone
// would give an empty map and so a record built from nothing.
template<typename Record>
std::optional<Record> salesReplyMap(const QVariantMap &reply, const QString &key)
{
    const QVariant value = reply.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return Record::fromMap(value.toMap());
}

// A signed-out user gives an empty uid, so signing out also counts as a change of user in
// followUser().
QString salesUserUid(const std::optional<UserModel> &user)
{
    return user && user->userProvider ? user->userProvider->uid : QString();
}

} // namespace

ControllerSales::ControllerSales() : ControllerSales(appContainer().read<ControllerAccount>()) {}

// The uid is taken here without a reset, so the first followUser() for the same user does nothing.
ControllerSales::ControllerSales(ControllerAccount &account) : m_account(account)
{
    connect(&m_account, &ChangeNotifier::changed, this, [this] { followUser(); });
    m_userUid = salesUserUid(m_account.user());
}

// Runs both on the account's change signal and at the start of the public operations, so a request
// made before the signal arrives still starts from the right user's state. Repeated calls for the
// same uid have no effect. Listeners are told last, when the old data is already gone.
void ControllerSales::followUser()
{
    const QString uid = salesUserUid(m_account.user());
    if (m_userUid == uid)
        return;
    m_userUid = uid;
    reset();
    notifyListeners();
}

void ControllerSales::reset()
{
    // Marks the requests under way as outdated. They return without touching the loading flags,
    // which is why the flags are cleared here; the new user can then load at once instead of
    // queueing behind the old user's request.
    ++m_generation;
    m_isBootstrappingCode = false;
    m_isRotatingCode = false;
    m_isLoadingPortfolio = false;
    m_portfolioLoaded = false;
    m_portfolioMembers.clear();
    m_isLoadingTeam = false;
    m_teamMonth.reset();
    m_loadedTeamMonthKey.reset();
    m_teamReps.clear();
    m_teamLeader.reset();
    m_teamTotals.reset();
    m_teamErrorMessage.reset();
    m_isLoadingAdminOverview = false;
    m_adminManagers.clear();
    m_adminTotals.reset();
    m_errorMessage.reset();
    m_queuedAdminOverview.reset();
    m_queuedTeamLoad.reset();
}

QCoro::Task<std::optional<QVariantMap>> ControllerSales::callFunction(QString name, Call call)
{
    // The embedded back end does not decide commissions or promotions: with
    // no hosted endpoint nothing is sent.
    if (!Services::isAnswered(name))
        throw OrvaneCallableException(QStringLiteral("failed-precondition"), notConfiguredText);
    co_return co_await call();
}

// Does not pass on errors from the call: they end up in failure. When failure is none the reply
// has passed isOk(), so callers may dereference it after checking failure alone.
QCoro::Task<ControllerSales::Fetched> ControllerSales::fetch(QString name, Call call, QString fallback)
{
    Fetched fetched;
    try {
        fetched.reply = co_await callFunction(name, call);
        if (!isOk(fetched.reply))
            fetched.failure = fallback;
    } catch (...) {
        fetched.failure = errorText(std::current_exception(), fallback);
    }
    co_return fetched;
}

// Only a real boolean true counts. A reply with the text "true" or the number 1 under "ok" is
// treated as a failure.
bool ControllerSales::isOk(const std::optional<QVariantMap> &reply)
{
    if (!reply)
        return false;
    const QVariant ok = reply->value(QStringLiteral("ok"));
    return ok.typeId() == QMetaType::Bool && ok.toBool();
}

QString ControllerSales::errorText(const std::exception_ptr &error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrvaneCallableException &e) {
        const QString message = e.message().trimmed();
        return message.isEmpty() ? fallback : message;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return fallback;
}

// Does nothing without a user or when the code has visible characters; a code of blanks only
// counts as none. The first code comes from the same back-end function as a rotation. The new code
// is not stored here, while a failure goes to m_errorMessage.
QCoro::Task<void> ControllerSales::bootstrapForUser(std::optional<UserModel> user)
{
    followUser();
    if (!user || !user->referralCode.value_or(QString()).trimmed().isEmpty())
        co_return;
    // Must be read after followUser(), which can raise the number; read earlier, the user's own
    // reply would look outdated.
    const quint64 generation = m_generation;
    m_isBootstrappingCode = true;
    m_errorMessage.reset();
    notifyListeners();
    const QString fallback = QStringLiteral("Could not create referral code");
    const Call call = [] { return Services::instance().rotateSalesReferralCode(); };
    const Fetched fetched = co_await fetch(kRotateFunction, call, fallback);
    if (generation != m_generation)
        co_return;
    if (fetched.failure)
        m_errorMessage = fetched.failure;
    m_isBootstrappingCode = false;
    notifyListeners();
}

// The failure goes to the caller and not into m_errorMessage, even when the user has changed
// meanwhile; only the flag and the notification depend on the generation.
QCoro::Task<std::optional<QString>> ControllerSales::rotateReferralCode()
{
    followUser();
    const quint64 generation = m_generation;
    m_isRotatingCode = true;
    m_errorMessage.reset();
    notifyListeners();
    const QString fallback = QStringLiteral("Could not rotate referral code");
    const Call call = [] { return Services::instance().rotateSalesReferralCode(); };
    const Fetched fetched = co_await fetch(kRotateFunction, call, fallback);
    if (generation == m_generation) {
        m_isRotatingCode = false;
        notifyListeners();
    }
    co_return fetched.failure;
}

// While a load runs, a new selection only replaces the waiting one and the call returns at once,
// before its data is there. If January is loading and February and then March are asked for, March
// runs next and February is never sent.
QCoro::Task<void> ControllerSales::loadAdminOverview(SalesPeriodSelection selection)
{
    followUser();
    if (m_isLoadingAdminOverview) {
        m_queuedAdminOverview = selection;
        co_return;
    }
    const quint64 generation = m_generation;
    std::optional<SalesPeriodSelection> next = selection;
    while (next && generation == m_generation) {
        const SalesPeriodSelection current = *next;
        co_await loadAdminOverviewOnce(current, generation);
        // The generation is checked before the slot is emptied: after a change of user the waiting
        // request belongs to the new user's load and must stay there. The exchange empties the
        // slot so that a request runs once.
        next = generation == m_generation ? std::exchange(m_queuedAdminOverview, std::nullopt) : std::nullopt;
    }
}

QCoro::Task<void> ControllerSales::loadAdminOverviewOnce(SalesPeriodSelection selection, quint64 generation)
{
    m_isLoadingAdminOverview = true;
    m_errorMessage.reset();
    notifyListeners();
    const QString scope = selection.isYear() ? QStringLiteral("year") : QStringLiteral("month");
    // A whole-year request carries no month; the scope tells the back end which of the two is
    // meant.
    const std::optional<int> month = selection.isYear() ? std::nullopt : std::optional<int>(selection.month);
    const int year = selection.year;
    const QString fallback = QStringLiteral("Could not load sales organization");
    const Call call = [scope, year, month] { return Services::instance().getSalesAdminOverview(scope, year, month); };
    const Fetched fetched = co_await fetch(QStringLiteral("getSalesAdminOverview"), call, fallback);
    // The loading flag is left as it is, since it may already belong to the new user's load.
    if (generation != m_generation)
        co_return;
    // A failure drops the earlier figures too, so the numbers of another period do not stay under
    // the new selection.
    if (fetched.failure) {
        m_adminManagers.clear();
        m_adminTotals.reset();
        m_errorMessage = fetched.failure;
    } else {
        m_adminManagers =
            SalesRecordReader::list<SalesAdminManagerRowModel>(fetched.reply->value(QStringLiteral("managers")));
        m_adminTotals = salesReplyMap<SalesAdminOverviewTotalsModel>(*fetched.reply, QStringLiteral("totals"));
    }
    m_isLoadingAdminOverview = false;
    notifyListeners();
}

QCoro::Task<void> ControllerSales::loadTeamReps(std::optional<SalesMonthSelection> month, bool force)
{
    followUser();
    if (m_isLoadingTeam) {
        // The latest request wins; a force asked for on the way is kept.
        const bool queuedForce = m_queuedTeamLoad && m_queuedTeamLoad->force;
        const std::optional<SalesMonthSelection> queuedMonth = m_queuedTeamLoad ? m_queuedTeamLoad->month : std::nullopt;
        // A request without a month keeps the month already waiting. With March and force waiting,
        // a plain call with no month and no force leaves March with force in the slot.
        m_queuedTeamLoad = QueuedTeamLoad{month ? month : queuedMonth, force || queuedForce};
        co_return;
    }
    const quint64 generation = m_generation;
    std::optional<QueuedTeamLoad> next = QueuedTeamLoad{month, force};
    while (next && generation == m_generation) {
        const QueuedTeamLoad current = *next;
        co_await loadTeamRepsOnce(current.month, current.force, generation);
        next = generation == m_generation ? std::exchange(m_queuedTeamLoad, std::nullopt) : std::nullopt;
    }
}

QCoro::Task<void> ControllerSales::loadTeamRepsOnce(std::optional<SalesMonthSelection> month, bool force,
                                                    quint64 generation)
{
    // The month asked for comes first, then the one last chosen, then the default. It is stored
    // before the request, so a later call without a month stays on it even if this load fails.
    const SalesMonthSelection chosen =
        month ? *month : (m_teamMonth ? *m_teamMonth : SalesMetricsHelper::defaultMonth());
    m_teamMonth = chosen;
    const QString key = QStringLiteral("%1-%2").arg(chosen.year).arg(chosen.month);
    // The leader is part of the test because a failed load clears it but leaves the key. If March
    // loads and April then fails, the key still names March, yet asking for March fetches it
    // again. A reply without a leader is likewise not taken as loaded.
    if (!force && m_loadedTeamMonthKey == key && m_teamLeader)
        co_return;
    m_isLoadingTeam = true;
    notifyListeners();
    const QString fallback = QStringLiteral("Could not load sales team");
    const Call call = [chosen] { return Services::instance().getSalesTeamReps(chosen.year, chosen.month); };
    const Fetched fetched = co_await fetch(QStringLiteral("getSalesTeamReps"), call, fallback);
    if (generation != m_generation)
        co_return;
    // A success assigns none and so clears the earlier error; until the reply arrives the old
    // message stays.
    m_teamErrorMessage = fetched.failure;
    if (!fetched.failure) {
        const QVariantMap &reply = *fetched.reply;
        m_teamReps = SalesRecordReader::list<SalesRepModel>(reply.value(QStringLiteral("salesReps")));
        m_teamLeader = salesReplyMap<SalesTeamLeaderModel>(reply, QStringLiteral("leader"));
        m_teamTotals = salesReplyMap<SalesTeamTotalsModel>(reply, QStringLiteral("teamTotals"));
        m_loadedTeamMonthKey = key;
    } else {
        m_teamReps.clear();
        m_teamLeader.reset();
        m_teamTotals.reset();
    }
    m_isLoadingTeam = false;
    notifyListeners();
}

// Calls during a load or after a success are ignored, and only reset() makes a loaded list load
// again. A failure leaves m_portfolioLoaded false, so the next call tries again.
QCoro::Task<void> ControllerSales::loadPortfolioMembers()
{
    followUser();
    if (m_isLoadingPortfolio || m_portfolioLoaded)
        co_return;
    const quint64 generation = m_generation;
    m_isLoadingPortfolio = true;
    m_errorMessage.reset();
    notifyListeners();
    const QString fallback = QStringLiteral("Could not load portfolio");
    const Call call = [] { return Services::instance().listSalesPortfolioMembers(); };
    const Fetched fetched = co_await fetch(QStringLiteral("listSalesPortfolioMembers"), call, fallback);
    if (generation != m_generation)
        co_return;
    if (fetched.failure) {
        m_errorMessage = fetched.failure;
        m_portfolioMembers.clear();
    } else {
        m_portfolioMembers =
            SalesRecordReader::list<SalesPortfolioMemberModel>(fetched.reply->value(QStringLiteral("members")));
        m_portfolioLoaded = true;
    }
    m_isLoadingPortfolio = false;
    notifyListeners();
}

// Touches no state of the controller, so it needs no generation check; what to reload afterwards
// is up to the caller.
QCoro::Task<std::optional<QString>> ControllerSales::runAction(QString name, Call call, QString fallback)
{
    const Fetched fetched = co_await fetch(std::move(name), std::move(call), std::move(fallback));
    co_return fetched.failure;
}

QCoro::Task<std::optional<QString>> ControllerSales::promoteSalesManager(QString targetUid)
{
    followUser();
    const Call call = [targetUid] { return Services::instance().promoteUserToSalesManager(targetUid); };
    const QString name = QStringLiteral("promoteUserToSalesManager");
    const QString fallback = QStringLiteral("Could not create sales manager");
    co_return co_await runAction(name, call, fallback);
}

QCoro::Task<std::optional<QString>> ControllerSales::promoteUser(QString targetUid)
{
    followUser();
    const Call call = [targetUid] { return Services::instance().promoteUserToSales(targetUid); };
    const QString name = QStringLiteral("promoteUserToSales");
    const QString fallback = QStringLiteral("Could not promote user");
    const std::optional<QString> failure = co_await runAction(name, call, fallback);
    if (failure)
        co_return *failure;
    // An empty month means the one last chosen, and force gets past the check for an already
    // loaded month, which would otherwise keep the list from before the promotion. The result
    // tells only about the promotion: a failed reload shows in m_teamErrorMessage. If a team load
    // is already running, the reload is queued and this returns without waiting for it.
    const std::optional<SalesMonthSelection> stored;
    co_await loadTeamReps(stored, true);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ControllerSales::setRepCommissionPercent(QString targetUid, int commissionPercent)
{
    followUser();
    const Call call = [targetUid, commissionPercent] {
        return Services::instance().setSalesRepCommissionPercent(targetUid, commissionPercent);
    };
    const QString name = QStringLiteral("setSalesRepCommissionPercent");
    const QString fallback = QStringLiteral("Could not update commission");
    const std::optional<QString> failure = co_await runAction(name, call, fallback);
    if (failure)
        co_return *failure;
    // Reloads the chosen month as promoteUser() does, so the new percentage comes from the back
    // end and is not patched into the list here.
    const std::optional<SalesMonthSelection> stored;
    co_await loadTeamReps(stored, true);
    co_return std::nullopt;
}

// The hits go to the caller alone and are not kept, so overlapping searches cannot overwrite each
// other. On a failure the hits stay empty, so check failure before reading them as "nobody found".
QCoro::Task<ControllerSales::SearchOutcome> ControllerSales::searchUsers(QString email)
{
    followUser();
    const Call call = [email] { return Services::instance().searchUsersForSales(email); };
    const QString fallback = QStringLiteral("Could not search users");
    const Fetched fetched = co_await fetch(QStringLiteral("searchUsersForSales"), call, fallback);
    SearchOutcome outcome;
    outcome.failure = fetched.failure;
    if (!fetched.failure)
        outcome.hits = SalesRecordReader::list<SalesUserSearchHit>(fetched.reply->value(QStringLiteral("users")));
    co_return outcome;
}

} // namespace orvane
