#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvane {

class ControllerIdeSession;

enum class PreviewRunUnsavedChoice { saveAndRun, runWithoutSaving, cancel };

// "Unsaved changes" before a preview build; cancel when dismissed.
QCoro::Task<PreviewRunUnsavedChoice> showPreviewRunUnsavedDialog(QWidget *context, QStringList paths);

// Whether a preview build may start: asks about unsaved synchronised files,
// flushes pending saves otherwise. False once the context is gone.
QCoro::Task<bool> confirmPreviewRunUnsavedSaves(QWidget *context, ControllerIdeSession &session);

} // namespace orvane
