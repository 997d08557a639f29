#pragma once

#include "app/roadmap/marketplace_listing_model.h"

#include <QAbstractButton>

#include <functional>

namespace orvane {

// One listing in the marketplace grid: its title, category, licence and
// keys. A click, Space or Enter reports a tap to its action.
class MarketplaceListingCardWidget : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 320;
    static constexpr int kHeight = 220;
    static constexpr int kSpacing = 16;

    MarketplaceListingCardWidget(MarketplaceListingModel listing, std::function<void()> onTap,
                                 QWidget *parent = nullptr);

    // As few equal columns as keep each card at most kMaxWidth wide.
    static int columnsForWidth(int width);
    // The label of a listing's category; its id when the id is unknown.
    static QString categoryLabel(const QString &categoryId);
    // "Exclusive" or "Multi-license".
    static QString licenceLabel(const MarketplaceListingModel &listing);

    const MarketplaceListingModel &listing() const { return m_listing; }
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MarketplaceListingModel m_listing;
    bool m_hovered = false;
};

} // namespace orvane
