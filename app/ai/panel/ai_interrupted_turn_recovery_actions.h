#pragma once

#include <QPointer>
#include <QString>

#include <optional>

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

private:
    // Awaits the controller's action and shows the sentence it answers, if
    // the view is still there to show it.
    static QCoro::Task<void> showAnswer(QPointer<QWidget> view, QCoro::Task<std::optional<QString>> action);
};

} // namespace orvane
