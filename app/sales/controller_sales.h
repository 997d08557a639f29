#pragma once

#include "app/account/user_model.h"
#include "app/core/change_notifier.h"
#include "app/sales/sales_period.h"
#include "app/sales/sales_records.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

class ControllerAccount;

// The sales back office's one controller: it calls the sales back-end
// functions and keeps their replies for the Earnings, Sales team and Sales
// organization pages. The user's own figures are in the user record, not
// here. The state belongs to the signed-in user: a change of user resets it,
// and replies still under way for the previous user are dropped.
class ControllerSales : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString notConfiguredText = QStringLiteral(
        "The sales back office is not configured on this installation. Set functionsBaseUrl to use it.");

    // A search's hits, or why it failed: a failure is not an empty result.
    struct SearchOutcome {
        QList<SalesUserSearchHit> hits;
        std::optional<QString> failure;
    };

    // The process's account controller.
    ControllerSales();
    // Follows the signed-in user of `account`, which outlives the controller.
    explicit ControllerSales(ControllerAccount &account);

    bool isBootstrappingCode() const { return m_isBootstrappingCode; }
    bool isRotatingCode() const { return m_isRotatingCode; }
    bool isLoadingPortfolio() const { return m_isLoadingPortfolio; }
    bool portfolioLoaded() const { return m_portfolioLoaded; }
    const QList<SalesPortfolioMemberModel> &portfolioMembers() const { return m_portfolioMembers; }
    bool isLoadingTeam() const { return m_isLoadingTeam; }
    const std::optional<SalesMonthSelection> &teamMonth() const { return m_teamMonth; }
    const std::optional<QString> &loadedTeamMonthKey() const { return m_loadedTeamMonthKey; }
    const QList<SalesRepModel> &teamReps() const { return m_teamReps; }
    const std::optional<SalesTeamLeaderModel> &teamLeader() const { return m_teamLeader; }
    const std::optional<SalesTeamTotalsModel> &teamTotals() const { return m_teamTotals; }
    // Why the last team load failed, so the page does not pass it off as an
    // empty team; none after a success.
    const std::optional<QString> &teamErrorMessage() const { return m_teamErrorMessage; }
    bool isLoadingAdminOverview() const { return m_isLoadingAdminOverview; }
    const QList<SalesAdminManagerRowModel> &adminManagers() const { return m_adminManagers; }
    const std::optional<SalesAdminOverviewTotalsModel> &adminTotals() const { return m_adminTotals; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Creates the user's first referral code when it has none.
    QCoro::Task<void> bootstrapForUser(std::optional<UserModel> user);
    QCoro::Task<void> loadAdminOverview(SalesPeriodSelection selection);
    QCoro::Task<void> loadTeamReps(std::optional<SalesMonthSelection> month = std::nullopt, bool force = false);
    QCoro::Task<void> loadPortfolioMembers();
    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> rotateReferralCode();
    QCoro::Task<std::optional<QString>> promoteSalesManager(QString targetUid);
    QCoro::Task<std::optional<QString>> promoteUser(QString targetUid);
    QCoro::Task<std::optional<QString>> setRepCommissionPercent(QString targetUid, int commissionPercent);
    QCoro::Task<SearchOutcome> searchUsers(QString email);

private:
    // The reply of one function: none when nothing came back; throws the
    // back end's failure, or the not-configured one without an endpoint.
    using Call = std::function<QCoro::Task<std::optional<QVariantMap>>()>;
    static QCoro::Task<std::optional<QVariantMap>> callFunction(QString name, Call call);
    static bool isOk(const std::optional<QVariantMap> &reply);
    // A reply that says ok, or the sentence for why there is none.
    struct Fetched {
        std::optional<QVariantMap> reply;
        std::optional<QString> failure;
    };
    static QCoro::Task<Fetched> fetch(QString name, Call call, QString fallback);
    // An action's outcome: none when the reply says ok, else the sentence.
    static QCoro::Task<std::optional<QString>> runAction(QString name, Call call, QString fallback);
    // A callable failure by its trimmed message (the fallback when it has
    // none); any other error by its text form.
    static QString errorText(const std::exception_ptr &error, const QString &fallback);

    // Resets when the signed-in user is another than the one the data is for.
    void followUser();
    void reset();

    QCoro::Task<void> loadAdminOverviewOnce(SalesPeriodSelection selection, quint64 generation);
    QCoro::Task<void> loadTeamRepsOnce(std::optional<SalesMonthSelection> month, bool force, quint64 generation);

    ControllerAccount &m_account;
    std::optional<QString> m_userUid;
    quint64 m_generation = 0;

    bool m_isBootstrappingCode = false;
    bool m_isRotatingCode = false;
    bool m_isLoadingPortfolio = false;
    bool m_portfolioLoaded = false;
    QList<SalesPortfolioMemberModel> m_portfolioMembers;
    bool m_isLoadingTeam = false;
    std::optional<SalesMonthSelection> m_teamMonth;
    std::optional<QString> m_loadedTeamMonthKey;
    QList<SalesRepModel> m_teamReps;
    std::optional<SalesTeamLeaderModel> m_teamLeader;
    std::optional<SalesTeamTotalsModel> m_teamTotals;
    std::optional<QString> m_teamErrorMessage;
    bool m_isLoadingAdminOverview = false;
    QList<SalesAdminManagerRowModel> m_adminManagers;
    std::optional<SalesAdminOverviewTotalsModel> m_adminTotals;
    std::optional<QString> m_errorMessage;

    // A request made while its kind is loading: the latest one runs next.
    std::optional<SalesPeriodSelection> m_queuedAdminOverview;
    struct QueuedTeamLoad {
        std::optional<SalesMonthSelection> month;
        bool force = false;
    };
    std::optional<QueuedTeamLoad> m_queuedTeamLoad;
};

} // namespace orvane
