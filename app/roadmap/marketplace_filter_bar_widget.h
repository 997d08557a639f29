#pragma once

#include "app/roadmap/marketplace_listing_model.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;

namespace orvane {

// The marketplace's licence and type chip groups and its category drop-down.
// It shows what it is given and reports choices; a tap on a selected chip
// reports again.
class MarketplaceFilterBarWidget : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(MarketplaceExclusiveFilter)> licenceChosen;
        std::function<void(MarketplaceCatalogFilter)> typeChosen;
        std::function<void(std::optional<QString>)> categoryChosen;
    };

    MarketplaceFilterBarWidget(MarketplaceExclusiveFilter licence, MarketplaceCatalogFilter type,
                               const std::optional<QString> &categoryId, Actions actions, QWidget *parent = nullptr);

    QComboBox *categoryBox() const { return m_category; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Actions m_actions;
    QComboBox *m_category = nullptr;
};

} // namespace orvane
