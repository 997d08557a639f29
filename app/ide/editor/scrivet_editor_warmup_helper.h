#pragma once

#include "app/ide/workbench/ide_user_config_model.h"
#include "scrivet/highlight/highlight_style.h"
#include "scrivet/view/code_field_renderer_config.h"

#include <QFuture>

#include <optional>

namespace orvane {

// Builds every palette's theme map and text style once at start and gets
// the editor font loading, so opening an editor or switching themes builds
// nothing. Without the native editor library nothing is prepared and the
// mapper builds on demand.
class ScrivetEditorWarmupHelper {
public:
    // One warm-up per process: every caller gets the same future.
    static QFuture<void> warmup();
    static std::optional<HighlightTheme> editorThemeIfCached(CodeEditorThemeId id);
    static std::optional<CodeFieldTextStyle> textStyleIfCached(CodeEditorThemeId id);
    // How many warm-ups have started since the last reset.
    static int startedCount();
    static void resetForTest();
};

} // namespace orvane
