#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace orvane {

// Fill of the version-storage cap: used bytes over the cap, clamped to 0..1.
double cloudSyncStorageFillFraction(qint64 usedBytes, qint64 capBytes);

// The small storage meter at the end of the save dialog's tab row; a tap
// selects the storage tab.
class ProjectCloudSyncStorageMeterChipWidget : public QWidget {
    Q_OBJECT
public:
    ProjectCloudSyncStorageMeterChipWidget(qint64 usedBytes, qint64 gitStorageGb, bool selected,
                                           std::function<void()> onTap, QWidget *parent = nullptr);

    QString usageLabel() const;
    double fillFraction() const;
    bool isFull() const { return fillFraction() >= 1.0; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return _hovered; }

    QColor barColor() const;
    QColor backgroundColor() const;
    QColor borderColor() const;
    QColor labelColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);
    QRectF barRect() const;

    qint64 m_usedBytes;
    qint64 m_gitStorageGb;
    bool m_selected;
    std::function<void()> m_onTap;
    bool _hovered = false;
    QLabel *m_label;
};

} // namespace orvane
