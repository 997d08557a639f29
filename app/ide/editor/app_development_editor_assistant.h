#pragma once

#include "app/ide/editor/development_editor_assistant.h"

namespace orvane {

class ControllerAiAssistant;

// The program's assistant as the editor zone reads it: plain calls on the
// controller, which lives for the process.
class AppDevelopmentEditorAssistant final : public DevelopmentEditorAssistant {
public:
    explicit AppDevelopmentEditorAssistant(ControllerAiAssistant &assistant);

    bool isAnyChatStreaming() override;
    QList<FileModel> effectiveFileModels() override;
    bool filesLoading() override;
    QString contentForPath(const QString &path) override;
    bool hasSessionContentForPath(const QString &path) override;

private:
    ControllerAiAssistant &m_assistant;
};

} // namespace orvane
