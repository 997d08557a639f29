#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"
#include "scrivet/view/scrivet_configuration.h"

#include <QString>

namespace orvane {

class ScrivetController;

// How every code view of the IDE is dressed for a file: the theme's colours,
// the file's language, wrapping for markup and prose, an 80-column ruler
// for Dart.
class ScrivetCodeConfigurationHelper {
public:
    static ScrivetConfiguration forFile(ScrivetController *controller, const QString &path,
                                        const QString &absolutePath, CodeEditorThemeId theme, bool readOnly);
};

} // namespace orvane
