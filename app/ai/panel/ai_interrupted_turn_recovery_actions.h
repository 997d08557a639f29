#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvane {

class ControllerAiAssistant;

// What the buttons of a recovery offer do. Each runs for the prompt's uid
// and shows the controller's answer, if any, while the view is still there.
class AiInterruptedTurnRecoveryActions {
public:
    static QCoro::Task<void> deletePrompt(QWidget *context, ControllerAiAssistant &assistant, QString userMessageId,
                                          bool withReply);
    static QCoro::Task<void> retry(QWidget *context, ControllerAiAssistant &assistant, QString userMessageId);
    static QCoro::Task<void> continueTurn(QWidget *context, ControllerAiAssistant &assistant,
                                          QString userMessageId);
    static QCoro::Task<void> openOutOfMemoryMachineDialog(QWidget *context);

    static void showSentence(QWidget *context, const QString &sentence);
};

} // namespace orvane
