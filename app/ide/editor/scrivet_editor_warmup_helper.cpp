/*
 * Prepares the editor's themes, text styles and fonts ahead of use. warmup() stores a shared
 * future and starts editorWarmupRun(), which fills the maps in EditorWarmupState and then waits
 * for the pending fonts. The IfCached getters read those maps and give nullopt for a palette not
 * yet in them, so a lookup made too early simply misses.
 */
#include "app/ide/editor/scrivet_editor_warmup_helper.h"

#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/ruruv_editor_theme_mapper.h"
#include "app/ui/orvane_font_service.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"

#include <qcoro/qcorofuture.h>

#include <QDebug>
#include <QHash>
#include <QPromise>

#include <exception>
#include <memory>

namespace orvane {

namespace {

// future is empty until the first warmup(); the maps are keyed by the palette id as an int.
struct EditorWarmupState {
    std::optional<QFuture<void>> future;
    QHash<int, HighlightTheme> themes;
    QHash<int, CodeFieldTextStyle> styles;
    int started = 0;
};

EditorWarmupState &editorWarmupState()
{
    static EditorWarmupState state;
    return state;
}

// The shared pointer keeps the promise alive while the coroutine is suspended.
QCoro::Task<void> editorWarmupRun(std::shared_ptr<QPromise<void>> promise)
{
    QFuture<bool> init = ScrivetBootstrapHelper::ensureInitialized();
    const bool loaded = co_await init;
    // If the library does not load, the maps stay empty but the future still finishes.
    if (loaded) {
        EditorWarmupState &state = editorWarmupState();
        for (const CodeEditorThemePalette &palette : CodeEditorThemes::all()) {
            state.themes.insert(int(palette.id), RuruvEditorThemeMapper::buildEditorTheme(palette));
            state.styles.insert(int(palette.id), RuruvEditorThemeMapper::buildTextStyle(palette));
            // The plain face once more, so its load is among the pending ones.
            RuruvEditorThemeMapper::plainTextStyle();
        }
        // A font failure is only logged: the themes and styles built above stay in the maps.
        std::exception_ptr failure;
        try {
            QCoro::Task<void> fonts = OrvaneFontService::instance().whenPendingLoaded();
            co_await std::move(fonts);
        } catch (...) {
            failure = std::current_exception();
        }
        // C++ exceptions carry no stack: the line ends after the error.
        if (failure)
            qDebug().noquote() << QStringLiteral("ScrivetEditorWarmupHelper: font preload failed \u2014 ") +
                                      errorText(failure) + QLatin1Char('\n');
    }
    promise->finish();
}

} // namespace

QFuture<void> ScrivetEditorWarmupHelper::warmup()
{
    EditorWarmupState &state = editorWarmupState();
    // Also returned once finished, so a run that found no library is not repeated.
    if (state.future)
        return *state.future;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Stored before spawn() so that a call made during the run finds it.
    state.future = promise->future();
    ++state.started;
    spawn(editorWarmupRun(promise), QStringLiteral("ScrivetEditorWarmupHelper.warmup"));
    return *state.future;
}

std::optional<HighlightTheme> ScrivetEditorWarmupHelper::editorThemeIfCached(CodeEditorThemeId id)
{
    const EditorWarmupState &state = editorWarmupState();
    const auto it = state.themes.constFind(int(id));
    if (it == state.themes.cend())
        return std::nullopt;
    return *it;
}

std::optional<CodeFieldTextStyle> ScrivetEditorWarmupHelper::textStyleIfCached(CodeEditorThemeId id)
{
    const EditorWarmupState &state = editorWarmupState();
    const auto it = state.styles.constFind(int(id));
    if (it == state.styles.cend())
        return std::nullopt;
    return *it;
}

int ScrivetEditorWarmupHelper::startedCount() { return editorWarmupState().started; }

// Drops the future too, so the next warmup() runs again.
void ScrivetEditorWarmupHelper::resetForTest() { editorWarmupState() = EditorWarmupState(); }

} // namespace orvane
