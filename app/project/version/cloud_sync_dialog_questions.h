#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// The questions the save dialog asks; the kit's dialogs by default, and
// answered directly in tests.
struct CloudSyncDialogQuestions {
    // True only when confirmed.
    std::function<QCoro::Task<bool>(QWidget *context, QString title, QString message, QString confirmLabel,
                                    bool destructive)>
        confirm;
    // The trimmed name, or none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString title, QString hint,
                                                      QString confirmLabel)>
        input;
    // "Take with me" (true), "Keep here" (false), or none for "Cancel".
    std::function<QCoro::Task<std::optional<bool>>(QWidget *context, QString current, QString target)> askCarryChanges;

    static CloudSyncDialogQuestions &installed();
};

} // namespace orvane
