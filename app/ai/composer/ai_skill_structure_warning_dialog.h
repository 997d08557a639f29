#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvane {

// Warns that standards off or structure guidance can move the project away
// from the supported structure; true only when the user confirms.
QCoro::Task<bool> showAiSkillStructureWarningDialog(QWidget *context, QString title);

} // namespace orvane
