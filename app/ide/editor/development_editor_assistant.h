#pragma once

#include "app/platform/file_model.h"

#include <QList>
#include <QString>

namespace orvane {

// The assistant's view of the project's files, as the editor zone reads it.
// The program's form (AppDevelopmentEditorAssistant) reads the assistant's
// controller; tests give their own.
class DevelopmentEditorAssistant {
public:
    virtual ~DevelopmentEditorAssistant() = default;
    virtual bool isAnyChatStreaming() = 0;
    // The project's files with the assistant's in-memory overlay applied.
    virtual QList<FileModel> effectiveFileModels() = 0;
    // The project's file list is still loading.
    virtual bool filesLoading() = 0;
    virtual QString contentForPath(const QString &path) = 0;
    virtual bool hasSessionContentForPath(const QString &path) = 0;
};

} // namespace orvane
