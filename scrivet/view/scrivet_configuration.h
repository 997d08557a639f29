#pragma once

#include "scrivet/completion/custom_code_snippet.h"
#include "scrivet/highlight/highlight_engine.h"
#include "scrivet/highlight/highlight_style.h"
#include "scrivet/view/code_field_renderer_config.h"
#include "scrivet/view/scrivet_keyboard_shortcuts.h"
#include "scrivet/view/scrivet_style_records.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace orvane {

class FindController;
class HighlightGrammar;
class ScrivetController;
class ScrivetScrollController;
class UndoRedoController;

// Everything the owner of an editor view hands it. Objects compare by
// identity: to change the theme, a look record or the grammar, hand a new
// object. A theme object changed in place is picked up when its colours no
// longer match the view's copy.
struct ScrivetConfiguration {
    ScrivetController *controller = nullptr; // required, not owned
    FindController *findController = nullptr; // optional, not owned
    UndoRedoController *undoController = nullptr; // optional, not owned
    std::shared_ptr<HighlightTheme> editorTheme;
    std::shared_ptr<const HighlightGrammar> language;
    HighlightEngineFactory engines;
    CodeFieldTextStyle textStyle;
    std::shared_ptr<const ScrollbarDecoration> scrollbarDecoration;
    ScrivetScrollController *vscrollController = nullptr; // optional, not owned
    ScrivetScrollController *hscrollController = nullptr; // optional, not owned
    ScrivetKeyboardShortcuts keyboardShortcuts;
    std::shared_ptr<const CodeSelectionStyle> selectionStyle;
    std::shared_ptr<const GutterStyle> gutterStyle;
    QString filePath;
    bool readOnly = false;
    bool lineWrap = false;
    bool enableFolding = true;
    bool enableGuideLines = true;
    QList<int> columnRulerColumns;
    QList<CustomCodeSnippet> customCodeSnippets;
    // Drawn over the editor area; the view reparents it and lets the
    // pointer through.
    QPointer<QWidget> overlay;
};

} // namespace orvane
