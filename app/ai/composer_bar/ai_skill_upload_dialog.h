#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace orvane {

// "Upload guidance": a markdown file or a folder, picked while the dialog
// stays open. The picked path, or none when the dialog was closed, the
// picker gave nothing or the dialog was gone when the picker answered.
QCoro::Task<std::optional<QString>> showAiSkillUploadDialog(QWidget *context);

} // namespace orvane
