#pragma once

#include "app/publish/hosting_deploy_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvane {

// One row per release, in list order: its id (monospace, one line), its
// date when known, and its status on the right.
class PublishReleaseListWidget : public QWidget {
    Q_OBJECT
public:
    PublishReleaseListWidget(const QList<HostingDeployModel> &deploys, const QString &currentReleaseId,
                             QWidget *parent = nullptr);
};

// The releases as they were when the dialog opened; it does not follow later
// changes.
QCoro::Task<void> showPublishReleasesDialog(QPointer<QWidget> screen, QString currentReleaseId,
                                            QList<HostingDeployModel> deploys);

} // namespace orvane
