#pragma once

#include "app/project/project_model.h"
#include "app/publish/domain_search_result_model.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class OrvaneButton;
class OrvaneTextController;
class OrvaneTextField;
class PublishSectionCardWidget;

// Searches names across endings, checks one live and buys it; before any
// search it lists the popular endings with their yearly prices.
class PublishBuyDomainPageWidget : public QWidget {
    Q_OBJECT
public:
    struct Ending {
        const char *tld;
        double usd;
    };
    static const QList<Ending> &endings();

    PublishBuyDomainPageWidget(const ProjectModel &project, std::function<void()> onSiteTab,
                               std::function<void()> onPurchased, QWidget *parent = nullptr);

    OrvaneTextField *queryField() const { return m_field; }
    OrvaneButton *searchButton() const { return m_search; }
    // The chips of the endings catalogue while it shows, in order.
    QStringList catalogueChips() const;

    QCoro::Task<void> search();
    QCoro::Task<void> check(QString domain);
    QCoro::Task<void> buy(DomainSearchResultModel result);

private:
    void refresh();

    ProjectModel m_project;
    std::function<void()> m_onSiteTab;
    std::function<void()> m_onPurchased;
    OrvaneTextController *m_query;
    OrvaneTextField *m_field;
    OrvaneButton *m_search;
    QLabel *m_error;
    QLabel *m_notice;
    QVBoxLayout *m_column;
    QWidget *m_lower = nullptr;
    QString m_lowerKey;
};

} // namespace orvane
