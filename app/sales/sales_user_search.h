#pragma once

#include "app/sales/sales_records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace orvane {

class ControllerSales;

// The search by e-mail and the grant of a role to a hit, shared by the Sales
// team and Sales organization pages. It outlives the pages' rebuilds: the
// typed text, the hits and the busy state stay while the rows are rebuilt.
class SalesUserSearch : public QObject {
    Q_OBJECT
public:
    enum class Grant {
        // A sales manager makes a member a sales rep of its team.
        salesRole,
        // An administrator makes a member a sales manager.
        salesManager,
    };

    SalesUserSearch(ControllerSales &sales, Grant grant, QWidget *page);

    // What ends a hit's row for its role text: the grant's button text, or
    // why it does not apply.
    static QString hitRoleEnd(Grant grant, const QString &roleText);

    // Adds the field, its button and the hits' rows to `column`.
    void addTo(QVBoxLayout *column, QWidget *parent);
    QLineEdit *field() const { return m_field; }

signals:
    // The rows need building again.
    void changed();
    // A hit received the role.
    void granted();

private:
    QCoro::Task<void> runSearch();
    QCoro::Task<void> grant(QString uid);
    QString grantText() const;

    ControllerSales &m_sales;
    Grant m_grant;
    QPointer<QWidget> m_page;
    QPointer<QLineEdit> m_field;
    QString m_text;
    bool m_searching = false;
    QList<SalesUserSearchHit> m_hits;
};

} // namespace orvane
