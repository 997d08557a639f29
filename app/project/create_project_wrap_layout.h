#pragma once

#include <QLayout>
#include <QList>

namespace orvane {

// Items of their own sizes in rows that wrap at the available width, with
// one gap between items and between rows (chips and stack tiles; Qt has no
// wrapping row).
class CreateProjectWrapLayout : public QLayout {
    Q_OBJECT
public:
    explicit CreateProjectWrapLayout(int gap, QWidget *parent = nullptr);
    ~CreateProjectWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    int m_gap;
    QList<QLayoutItem *> m_items;
};

} // namespace orvane
