/*
 * Answers the editor's questions about the assistant by asking the controller afresh on each call.
 * Nothing is cached here, so two calls in a row may differ if the controller's state changed in
 * between.
 */
#include "app/ide/editor/app_development_editor_assistant.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

AppDevelopmentEditorAssistant::AppDevelopmentEditorAssistant(ControllerAiAssistant &assistant)
    : m_assistant(assistant)
{
}

bool AppDevelopmentEditorAssistant::isAnyChatStreaming() { return m_assistant.isAnyChatStreaming(); }

QList<FileModel> AppDevelopmentEditorAssistant::effectiveFileModels() { return m_assistant.effectiveFileModels(); }

// Reads a flag on the controller's chat object directly, unlike its neighbours, which go through
// controller methods.
bool AppDevelopmentEditorAssistant::filesLoading() { return m_assistant.chat()._isLoadingProjectFiles; }

QString AppDevelopmentEditorAssistant::contentForPath(const QString &path) { return m_assistant.contentForPath(path); }

bool AppDevelopmentEditorAssistant::hasSessionContentForPath(const QString &path)
{
    return m_assistant.hasSessionContentForPath(path);
}

} // namespace orvane
