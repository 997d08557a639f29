#pragma once

#include "scrivet/completion/custom_code_snippet.h"

#include <QList>
#include <QString>

namespace orvane {

// The widget-class templates offered in Dart files, kept in the notation
// Flutter developers already know ($NAME$, $END$) and turned into the
// editor's snippets once.
class FlutterLiveTemplateHelper {
public:
    static bool supportsPath(const QString &path);
    static QList<CustomCodeSnippet> snippetsForPath(const QString &path);
    static CustomCodeSnippet fromAndroidStudioTemplate(const QString &trigger, const QString &templateText);
};

} // namespace orvane
