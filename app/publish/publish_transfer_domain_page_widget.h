#pragma once

#include "app/project/project_model.h"
#include "app/publish/publish_section_card_widget.h"

#include <qcoro/qcorotask.h>

namespace orvane {

class OrvaneButton;

// Moves a bought name to a registrar of the user's choice: issues its auth
// code and shows it. The code lives only in the hosting controller's memory.
class PublishTransferDomainPageWidget : public PublishSectionCardWidget {
    Q_OBJECT
public:
    explicit PublishTransferDomainPageWidget(const ProjectModel &project, QWidget *parent = nullptr);

    OrvaneButton *issueButton() const { return m_issue; }
    QCoro::Task<void> issue();

private:
    static std::optional<QString> titleFor(const QString &owned);
    static QString subtitleFor(const QString &owned);

    ProjectModel m_project;
    OrvaneButton *m_issue = nullptr;
};

} // namespace orvane
