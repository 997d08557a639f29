#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvane {

class GetStorageHelper;

// Asks before the draft is rewritten by a billed AI call, showing what the
// rewrite costs. "Don't show again" is remembered on this device.
class AiPromptOptimizationConfirmDialog {
public:
    static inline const QString skipKey = QStringLiteral("ai_skip_prompt_optimization_confirm");

    // The stored skip setting; absent (or a store not bound yet) counts as false.
    static bool skipConfirmation(const GetStorageHelper &storage);
    static void setSkipConfirmation(GetStorageHelper &storage);
};

// True when the rewrite may go ahead: at once when the user opted out of the
// question, else only when the dialog's "Optimize" closed it.
QCoro::Task<bool> showAiPromptOptimizationConfirmDialog(QWidget *context, const QString &warningMessage);
// The same over a given local store.
QCoro::Task<bool> showAiPromptOptimizationConfirmDialog(QWidget *context, QString warningMessage,
                                                        GetStorageHelper &storage);

} // namespace orvane
