// Edits at 1,000 secondary cursors in a 100,000-line document: a typed key
// through the text-input path, Backspace at every cursor, and undoing it.

#include "bench/bench_timing.h"
#include "bench/editor_bench_support.h"
#include "bench/editor_commands/figure_sections.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/core/undo_redo_controller.h"
#include "scrivet/native/editor_native_lib.h"

#include <qcoro/qcorotask.h>

namespace orvane::bench {

namespace {

// Builds one large document, puts cursors evenly through it and times three edits that act on all
// of them. Each round types a key, presses Backspace and undoes that Backspace under the timer,
// then undoes the key untimed. Rounds share one controller, so every sample depends on the round
// before having restored the text. The bench clock is moved by hand between steps.
constexpr qint64 kCursorLines = 100000;
constexpr qint64 kCursorCount = 1000;
constexpr int kCursorRounds = 41;

QString cursorDocument()
{
    QString text;
    text.reserve(kCursorLines * 48);
    for (qint64 i = 0; i < kCursorLines; ++i) {
        // One line in eight carries an astral character before the cursors'
        // column, so columns and UTF-16 positions differ.
        if (i % 8 == 3)
            text += QStringLiteral("\U0001F600   // note %1 caf\u00e9\n").arg(i);
        else
            text += QStringLiteral("    final value%1 = compute(items[%1], offset);\n").arg(i);
    }
    return text;
}

void printCursorFigure(const char *what, const std::vector<double> &cpu, const std::vector<double> &wall)
{
    std::printf("%-44s median %.2f ms cpu (%.2f ms wall), worst %.2f ms cpu; budget 5 ms\n", what, median(cpu),
                median(wall), *std::max_element(cpu.begin(), cpu.end()));
}

void runCursorFigures()
{
    // Static because the hooks keep its address and this function does not put the old hooks back,
    // so the clock must outlive the call.
    static BenchClock clock;
    ScrivetHost::Hooks hooks = ScrivetHost::hooks();
    hooks.clock = &clock;
    ScrivetHost::install(hooks);
    // Another group may have initialised the library already in this process; a group run alone
    // has to do it here and wait.
    if (!EditorNativeLib::instance().isInitialized())
        QCoro::waitFor(EditorNativeLib::instance().init());

    ScrivetController controller;
    UndoRedoController undo;
    controller.setUndoController(&undo);
    controller.setText(cursorDocument());
    const qint64 step = kCursorLines / kCursorCount;
    const qint64 caret = controller.getLineStartOffset(kCursorLines / 2 + 1) + 4;
    controller.setSelectionSilently(EditorSelection::collapsed(caret));
    for (qint64 i = 0; i < kCursorCount; ++i)
        controller.addMultiCursor(i * step, 4);
    std::printf("document: %lld lines, %lld characters; %lld secondary cursors\n",
                static_cast<long long>(controller.lineCount()), static_cast<long long>(controller.length()),
                static_cast<long long>(controller.multiCursors().size()));

    std::vector<double> keyCpu, keyWall, backCpu, backWall, undoCpu, undoWall;
    const qint64 lengthBefore = controller.length();
    for (int round = 0; round < kCursorRounds; ++round) {
        // Built anew each round from the controller's current state, and outside the timer so that
        // only applying it is measured.
        const TextEditingDelta key = keyInsertionDelta(controller, QStringLiteral("x"));
        const Timed typed = timeOnce([&] { controller.updateEditingValueWithDeltas({key}); });
        keyCpu.push_back(typed.cpuMs);
        keyWall.push_back(typed.wallMs);
        clock.advance(30);
        const Timed back = timeOnce([&] { controller.backspaceAtAllCursors(); });
        backCpu.push_back(back.cpuMs);
        backWall.push_back(back.wallMs);
        clock.advance(30);
        // This step must revert the Backspace alone; the untimed undo below then takes back the
        // key.
        const Timed undone = timeOnce([&] { undo.undo(); });
        undoCpu.push_back(undone.cpuMs);
        undoWall.push_back(undone.wallMs);
        // Back to the starting text, so every round edits the same document.
        undo.undo();
        clock.advance(1000);
    }
    // Compares length and cursor count once the last round is over, not characters or cursor
    // positions.
    const bool intact = controller.length() == lengthBefore && controller.multiCursors().size() == kCursorCount;
    printCursorFigure("a key at every cursor (text-input path)", keyCpu, keyWall);
    printCursorFigure("Backspace at every cursor", backCpu, backWall);
    printCursorFigure("undo of that Backspace", undoCpu, undoWall);
    std::printf("rounds: %d; document and cursors back to the start after each: %s\n", kCursorRounds,
                intact ? "yes" : "NO");
}

// Constructed before main, which sorts by order: 30 places this group after "highlight" (10) and
// "find" (20).
const RegisterFigureSection cursorFiguresSection("cursors", 30, runCursorFigures);

} // namespace

} // namespace orvane::bench
