#include "app/sales/controller_sales.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/sales/sales_metrics_helper.h"

namespace orvane {

namespace {

const QString kRotateFunction = QStringLiteral("rotateSalesReferralCode");

template<typename Record>
std::optional<Record> salesReplyMap(const QVariantMap &reply, const QString &key)
{
    const QVariant value = reply.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return Record::fromMap(value.toMap());
}

QString salesUserUid(const std::optional<UserModel> &user)
{
    return user && user->userProvider ? user->userProvider->uid : QString();
}

} // namespace

ControllerSales::Dependencies ControllerSales::Dependencies::defaults()
{
    Dependencies deps;
    deps.currentUser = [] { return appContainer().read<ControllerAccount>().user(); };
    deps.userSource = &appContainer().read<ControllerAccount>();
    return deps;
}

ControllerSales::ControllerSales() : ControllerSales(Dependencies::defaults()) {}

ControllerSales::ControllerSales(Dependencies dependencies) : m_deps(std::move(dependencies))
{
    if (m_deps.userSource)
        connect(m_deps.userSource, &ChangeNotifier::changed, this, [this] { followUser(); });
    m_userUid = salesUserUid(m_deps.currentUser ? m_deps.currentUser() : std::nullopt);
}

void ControllerSales::followUser()
{
    const QString uid = salesUserUid(m_deps.currentUser ? m_deps.currentUser() : std::nullopt);
    if (m_userUid == uid)
        return;
    m_userUid = uid;
    reset();
    notifyListeners();
}

void ControllerSales::reset()
{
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

QCoro::Task<void> ControllerSales::bootstrapForUser(std::optional<UserModel> user)
{
    followUser();
    if (!user || !user->referralCode.value_or(QString()).trimmed().isEmpty())
        co_return;
    const quint64 generation = m_generation;
    m_isBootstrappingCode = true;
    m_errorMessage.reset();
    notifyListeners();
    const QString fallback = QStringLiteral("Could not create referral code");
    std::optional<QString> failure;
    try {
        const Call call = [] { return Services::instance().rotateSalesReferralCode(); };
        const std::optional<QVariantMap> reply = co_await callFunction(kRotateFunction, call);
        if (!isOk(reply))
            failure = fallback;
    } catch (...) {
        failure = errorText(std::current_exception(), fallback);
    }
    if (generation != m_generation)
        co_return;
    if (failure)
        m_errorMessage = failure;
    m_isBootstrappingCode = false;
    notifyListeners();
}

QCoro::Task<std::optional<QString>> ControllerSales::rotateReferralCode()
{
    followUser();
    const quint64 generation = m_generation;
    m_isRotatingCode = true;
    m_errorMessage.reset();
    notifyListeners();
    const QString fallback = QStringLiteral("Could not rotate referral code");
    std::optional<QString> result;
    try {
        const Call call = [] { return Services::instance().rotateSalesReferralCode(); };
        const std::optional<QVariantMap> reply = co_await callFunction(kRotateFunction, call);
        if (!isOk(reply))
            result = fallback;
    } catch (...) {
        result = errorText(std::current_exception(), fallback);
    }
    if (generation == m_generation) {
        m_isRotatingCode = false;
        notifyListeners();
    }
    if (result)
        co_return *result;
    co_return std::nullopt;
}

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
        next = generation == m_generation ? std::exchange(m_queuedAdminOverview, std::nullopt) : std::nullopt;
    }
}

QCoro::Task<void> ControllerSales::loadAdminOverviewOnce(SalesPeriodSelection selection, quint64 generation)
{
    m_isLoadingAdminOverview = true;
    m_errorMessage.reset();
    notifyListeners();
    const QString scope = selection.isYear() ? QStringLiteral("year") : QStringLiteral("month");
    const std::optional<int> month = selection.isYear() ? std::nullopt : std::optional<int>(selection.month);
    const int year = selection.year;
    const QString fallback = QStringLiteral("Could not load sales organization");
    std::optional<QVariantMap> reply;
    std::optional<QString> failure;
    try {
        const Call call = [scope, year, month] { return Services::instance().getSalesAdminOverview(scope, year, month); };
        const QString name = QStringLiteral("getSalesAdminOverview");
        reply = co_await callFunction(name, call);
        if (!isOk(reply))
            failure = fallback;
    } catch (...) {
        failure = errorText(std::current_exception(), fallback);
    }
    if (generation != m_generation)
        co_return;
    if (failure) {
        m_adminManagers.clear();
        m_adminTotals.reset();
        m_errorMessage = failure;
    } else {
        m_adminManagers = SalesRecordReader::list<SalesAdminManagerRowModel>(reply->value(QStringLiteral("managers")));
        m_adminTotals = salesReplyMap<SalesAdminOverviewTotalsModel>(*reply, QStringLiteral("totals"));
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
    const SalesMonthSelection chosen =
        month ? *month : (m_teamMonth ? *m_teamMonth : SalesMetricsHelper::defaultMonth());
    m_teamMonth = chosen;
    const QString key = QStringLiteral("%1-%2").arg(chosen.year).arg(chosen.month);
    if (!force && m_loadedTeamMonthKey == key && m_teamLeader)
        co_return;
    m_isLoadingTeam = true;
    notifyListeners();
    std::optional<QVariantMap> reply;
    try {
        const Call call = [chosen] { return Services::instance().getSalesTeamReps(chosen.year, chosen.month); };
        const QString name = QStringLiteral("getSalesTeamReps");
        reply = co_await callFunction(name, call);
    } catch (...) {
        reply.reset();
    }
    if (generation != m_generation)
        co_return;
    if (isOk(reply)) {
        m_teamReps = SalesRecordReader::list<SalesRepModel>(reply->value(QStringLiteral("salesReps")));
        m_teamLeader = salesReplyMap<SalesTeamLeaderModel>(*reply, QStringLiteral("leader"));
        m_teamTotals = salesReplyMap<SalesTeamTotalsModel>(*reply, QStringLiteral("teamTotals"));
        m_loadedTeamMonthKey = key;
    } else {
        m_teamReps.clear();
        m_teamLeader.reset();
        m_teamTotals.reset();
    }
    m_isLoadingTeam = false;
    notifyListeners();
}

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
    std::optional<QVariantMap> reply;
    std::optional<QString> failure;
    try {
        const Call call = [] { return Services::instance().listSalesPortfolioMembers(); };
        const QString name = QStringLiteral("listSalesPortfolioMembers");
        reply = co_await callFunction(name, call);
        if (!isOk(reply))
            failure = fallback;
    } catch (...) {
        failure = errorText(std::current_exception(), fallback);
    }
    if (generation != m_generation)
        co_return;
    if (failure) {
        m_errorMessage = failure;
        m_portfolioMembers.clear();
    } else {
        m_portfolioMembers = SalesRecordReader::list<SalesPortfolioMemberModel>(reply->value(QStringLiteral("members")));
        m_portfolioLoaded = true;
    }
    m_isLoadingPortfolio = false;
    notifyListeners();
}

QCoro::Task<std::optional<QString>> ControllerSales::runAction(QString name, Call call, QString fallback)
{
    try {
        const std::optional<QVariantMap> reply = co_await callFunction(name, call);
        if (!isOk(reply))
            co_return fallback;
    } catch (...) {
        co_return errorText(std::current_exception(), fallback);
    }
    co_return std::nullopt;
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
    const std::optional<SalesMonthSelection> stored;
    co_await loadTeamReps(stored, true);
    co_return std::nullopt;
}

QCoro::Task<QList<SalesUserSearchHit>> ControllerSales::searchUsers(QString email)
{
    followUser();
    try {
        const Call call = [email] { return Services::instance().searchUsersForSales(email); };
        const QString name = QStringLiteral("searchUsersForSales");
        const std::optional<QVariantMap> reply = co_await callFunction(name, call);
        if (!isOk(reply))
            co_return QList<SalesUserSearchHit>();
        co_return SalesRecordReader::list<SalesUserSearchHit>(reply->value(QStringLiteral("users")));
    } catch (...) {
    }
    co_return QList<SalesUserSearchHit>();
}

} // namespace orvane
