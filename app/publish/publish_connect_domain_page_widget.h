#pragma once

#include "app/project/project_model.h"
#include "app/publish/publish_section_card_widget.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

class OrvaneButton;
class OrvaneTextController;
class OrvaneTextField;

// Connects a host name of a domain registered elsewhere: the CNAME to add
// follows the typing; saving registers the host with the site.
class PublishConnectDomainPageWidget : public PublishSectionCardWidget {
    Q_OBJECT
public:
    PublishConnectDomainPageWidget(const ProjectModel &project, std::function<void()> onSaved,
                                   QWidget *parent = nullptr);

    OrvaneTextField *hostField() const { return m_field; }
    OrvaneButton *saveButton() const { return m_save; }
    QWidget *preview() const { return m_preview; }
    QCoro::Task<void> save();

private:
    void refreshPreview();

    ProjectModel m_project;
    std::function<void()> m_onSaved;
    OrvaneTextController *m_text;
    OrvaneTextField *m_field;
    OrvaneButton *m_save;
    QWidget *m_preview = nullptr;
};

} // namespace orvane
