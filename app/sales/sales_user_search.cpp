/*
 * Finds users by e-mail and grants them a role, on behalf of a page that keeps rebuilding its
 * widgets. The page calls addTo during each rebuild; addTo wires the new widgets to runSearch and
 * grant, and these change the hits or busy state and emit changed, which brings the page back to
 * addTo. Widgets are therefore never updated in place. Both coroutines check that the object still
 * exists after their wait.
 */
#include "app/sales/sales_user_search.h"

#include "app/core/spawn.h"
#include "app/sales/controller_sales.h"
#include "app/sales/sales_page_chrome.h"
#include "app/ui/orvane_ring_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

// The page is both QObject parent, which ends this object with it, and the place where messages
// are shown.
SalesUserSearch::SalesUserSearch(ControllerSales &sales, Grant grant, QWidget *page)
    : QObject(page), m_sales(sales), m_grant(grant), m_page(page)
{
}

QString SalesUserSearch::hitRoleEnd(Grant grant, const QString &roleText)
{
    // Lower-casing makes the match ignore case, so the literals compared must be lower case:
    // "SalesManager" becomes "salesmanager" and gives "Already manager".
    const QString role = roleText.toLower();
    if (grant == Grant::salesRole)
        return role == QLatin1String("sales") ? QStringLiteral("Already sales") : QStringLiteral("Make sales");
    if (role == QLatin1String("salesmanager"))
        return QStringLiteral("Already manager");
    // When granting the manager role, these three get no button; a role text such as "member"
    // falls through to "Make manager".
    if (role == QLatin1String("sales") || role == QLatin1String("admin") || role == QLatin1String("superadmin"))
        return QStringLiteral("Ineligible");
    return QStringLiteral("Make manager");
}

// Must stay word for word the same as the grant texts in hitRoleEnd. addTo compares the two to
// choose between button and label, so a difference would turn the buttons into plain text.
QString SalesUserSearch::grantText() const
{
    return m_grant == Grant::salesRole ? QStringLiteral("Make sales") : QStringLiteral("Make manager");
}

void SalesUserSearch::addTo(QVBoxLayout *column, QWidget *parent)
{
    const bool team = m_grant == Grant::salesRole;
    // Rescues what was typed from the previous field before it is replaced. If that field is
    // already destroyed, the QPointer is null and the last saved text is used.
    if (m_field)
        m_text = m_field->text();
    auto *searchRow = new QHBoxLayout;
    m_field = new QLineEdit(m_text, parent);
    m_field->setObjectName(team ? QStringLiteral("SalesTeamSearch") : QStringLiteral("SalesAdminSearch"));
    m_field->setPlaceholderText(QStringLiteral("name@example.com"));
    m_field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    QPointer<SalesUserSearch> self(this);
    const auto search = [self] {
        if (self)
            spawn(self->runSearch(), QStringLiteral("SalesUserSearch.search"));
    };
    // With `parent` as context, the connection ends with the widgets of this build, while the
    // guarded pointer covers the search object itself.
    connect(m_field, &QLineEdit::returnPressed, parent, search);
    searchRow->addWidget(m_field, 1);
    auto *searchButton = new OrvaneRingButton<QPushButton>(parent);
    searchButton->setText(m_searching ? QStringLiteral("…") : QStringLiteral("Search"));
    searchButton->setObjectName(team ? QStringLiteral("SalesTeamSearchButton") : QStringLiteral("SalesAdminSearchButton"));
    searchButton->setEnabled(!m_searching);
    connect(searchButton, &QPushButton::clicked, parent, search);
    searchRow->addWidget(searchButton);
    column->addLayout(searchRow);
    for (const SalesUserSearchHit &hit : m_hits) {
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        auto *name = new QLabel(hit.displayName, parent);
        name->setTextFormat(Qt::PlainText);
        texts->addWidget(name);
        auto *line = new QLabel(hit.email + QStringLiteral(" · ") + hit.userRole, parent);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
        texts->addWidget(line);
        row->addLayout(texts, 1);
        const QString end = hitRoleEnd(m_grant, hit.userRole);
        if (end == grantText()) {
            auto *make = new OrvaneRingButton<QPushButton>(parent);
            make->setText(end);
            make->setObjectName(team ? QStringLiteral("SalesMakeSales") : QStringLiteral("SalesMakeManager"));
            make->setFlat(true);
            // Copied because a new search or a successful grant empties m_hits.
            const QString uid = hit.uid;
            connect(make, &QPushButton::clicked, parent, [self, uid] {
                if (self)
                    spawn(self->grant(uid), QStringLiteral("SalesUserSearch.grant"));
            });
            row->addWidget(make);
        } else {
            auto *plain = new QLabel(end, parent);
            plain->setObjectName(QStringLiteral("SalesHitRoleEnd"));
            row->addWidget(plain);
        }
        column->addLayout(row);
    }
}

QCoro::Task<void> SalesUserSearch::runSearch()
{
    // Input without "@" ends here: nothing is sent, and the earlier hits stay on screen.
    const QString email = (m_field ? m_field->text() : m_text).trimmed();
    if (!email.contains(QLatin1Char('@')))
        co_return;
    QPointer<SalesUserSearch> self(this);
    m_searching = true;
    // The old hits go before the request starts, so they are not taken for results of the new
    // e-mail while it runs.
    m_hits.clear();
    emit changed();
    const ControllerSales::SearchOutcome outcome = co_await m_sales.searchUsers(email);
    if (!self)
        co_return;
    m_searching = false;
    m_hits = outcome.hits;
    emit changed();
    // A failed search is said, so it is not taken for "nobody has that e-mail".
    if (outcome.failure && m_page)
        SalesPageChrome::showSnackBar(m_page, *outcome.failure);
}

QCoro::Task<void> SalesUserSearch::grant(QString uid)
{
    QPointer<SalesUserSearch> self(this);
    const bool team = m_grant == Grant::salesRole;
    std::optional<QString> failure;
    if (team) {
        QCoro::Task<std::optional<QString>> promote = m_sales.promoteUser(uid);
        failure = co_await std::move(promote);
    } else {
        QCoro::Task<std::optional<QString>> promote = m_sales.promoteSalesManager(uid);
        failure = co_await std::move(promote);
    }
    // Either may have been destroyed during the wait, and the messages below need the page.
    if (!self || !m_page)
        co_return;
    // On failure the hits stay, so the same button can be pressed again.
    if (failure) {
        SalesPageChrome::showSnackBar(m_page, *failure);
        co_return;
    }
    SalesPageChrome::showSnackBar(m_page, team ? QStringLiteral("User promoted to sales")
                                               : QStringLiteral("Sales manager created"));
    // The hits still carry the role text from before the grant, so they are dropped and not shown
    // with an outdated button.
    m_hits.clear();
    emit changed();
    emit granted();
}

} // namespace orvane
