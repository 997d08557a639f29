#pragma once

#include <QLayout>
#include <QList>

namespace orvane {

// Tiles in wrapping rows: as many columns as fit tiles of at most
// `maxTileWidth`, all tiles of one width and of height width / aspect, with
// the same gap between columns and rows. Qt has no grid that reflows by
// width, and QGridLayout would need every tile re-added on a resize.
// Reordering moves existing items; no widget is recreated.
class DashboardFlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit DashboardFlowLayout(double maxTileWidth = 300, double spacing = 20, double aspectRatio = 0.82,
                                 QWidget *parent = nullptr);
    ~DashboardFlowLayout() override;

    struct Geometry {
        int columns = 1;
        double tileWidth = 0;
        double tileHeight = 0;
    };
    // Columns and tile size for a content width.
    Geometry geometryFor(double width) const;
    // Height of `count` tiles laid out in `width`.
    int heightFor(double width, int count) const;

    // Puts the widgets that are in this layout into the given order (widgets
    // not named keep their relative order after the named ones).
    void setWidgetOrder(const QList<QWidget *> &order);
    QList<QWidget *> widgets() const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    double m_maxTileWidth;
    double m_spacing;
    double m_aspectRatio;
    QList<QLayoutItem *> m_items;
};

} // namespace orvane
