#pragma once

#include "app/project/project_model.h"

#include <QWidget>

namespace orvane {

class OrvaneToolbarLoneChip;

// The gear of the top bar: opens the IDE settings for the project.
class IdeModeBarSettingsButton : public QWidget {
    Q_OBJECT
public:
    explicit IdeModeBarSettingsButton(ProjectModel project, QWidget *parent = nullptr);

    OrvaneToolbarLoneChip *chip() const { return m_chip; }

private:
    ProjectModel m_project;
    OrvaneToolbarLoneChip *m_chip = nullptr;
};

} // namespace orvane
