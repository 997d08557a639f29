#pragma once

#include "app/project/project_model.h"

#include <QWidget>

#include <functional>

namespace orvane {

// The save dialog's storage tab: the project's version-storage cap, use and
// room, the price of more, and the button that opens the purchase.
class ProjectCloudSyncStoragePaneWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double pricePerGbUsd = 3.0;

    using OpenBuy = std::function<void(QWidget *context, const ProjectModel &project, qint64 usedBytes)>;

    ProjectCloudSyncStoragePaneWidget(const ProjectModel &project, qint64 usedBytes, OpenBuy openBuy,
                                      QWidget *parent = nullptr);

    // "3 GB left", or "Full" once nothing is left.
    QString roomText() const;
    bool isFull() const;

private:
    void _openBuy();
    QWidget *buildProjectBox();
    QWidget *buildAddBox();

    ProjectModel m_project;
    qint64 m_usedBytes;
    OpenBuy m_openBuy;
};

} // namespace orvane
