#pragma once

#include "app/project/project_model.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;

namespace orvane {

class OrvaneButton;
class PublishHostingPlanPickerWidget;
class PublishPageIntroWidget;
class PublishUsagePageWidget;

// The Site page: where the project's site lives, publishing and its current
// release, and either the plan's usage or the hosting plan picker. Drawn
// from the hosting controller and redrawn on each of its changes.
class PublishSitePageWidget : public QWidget {
    Q_OBJECT
public:
    explicit PublishSitePageWidget(const ProjectModel &project, QWidget *parent = nullptr);

    PublishPageIntroWidget *intro() const { return m_intro; }
    QLabel *urlLabel() const { return m_url; }
    QLabel *statusLine() const { return m_status; }
    OrvaneButton *publishButton() const { return m_publish; }
    OrvaneButton *openButton() const { return m_open; }
    OrvaneButton *copyButton() const { return m_copy; }
    OrvaneButton *refreshButton() const { return m_refresh; }
    OrvaneButton *releasesButton() const { return m_releases; }
    OrvaneButton *unpublishButton() const { return m_unpublish; }
    PublishUsagePageWidget *usage() const { return m_usage; }
    PublishHostingPlanPickerWidget *picker() const { return m_picker; }

    QCoro::Task<void> publish();
    QCoro::Task<void> unpublish();
    QCoro::Task<void> checkout();

private:
    void refresh();
    QString introBody() const;

    ProjectModel m_project;
    PublishPageIntroWidget *m_intro;
    QLabel *m_url;
    QLabel *m_status;
    OrvaneButton *m_publish;
    OrvaneButton *m_open;
    OrvaneButton *m_copy;
    OrvaneButton *m_refresh;
    OrvaneButton *m_releases;
    OrvaneButton *m_unpublish;
    PublishUsagePageWidget *m_usage;
    PublishHostingPlanPickerWidget *m_picker;
};

} // namespace orvane
