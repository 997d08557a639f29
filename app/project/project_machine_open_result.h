#pragma once

#include "app/project/project_model.h"

#include <QString>

namespace orvane {

// The machine dialog's answer when a project opens: the chosen plan, the
// project record the dialog ended with, and whether the user already
// confirmed replacing a running machine.
struct ProjectMachineOpenResult {
    QString planId;
    ProjectModel project;
    bool replaceConfirmed = false;
};

} // namespace orvane
