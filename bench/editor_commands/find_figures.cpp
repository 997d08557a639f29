// Find in a generated 100 MB source file: finding every match of a word,
// and a key typed while find is active (the matches follow the edit).

#include "bench/bench_timing.h"
#include "bench/editor_bench_support.h"
#include "bench/editor_commands/figure_sections.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/find/find_controller.h"
#include "scrivet/native/editor_native_lib.h"

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace orvane::bench {

namespace {

void findFigures()
{
    const ScrivetHost::Hooks previous = ScrivetHost::hooks();
    BenchClock clock;
    ScrivetHost::Hooks hooks = previous;
    hooks.clock = &clock;
    ScrivetHost::install(hooks);
    if (!EditorNativeLib::instance().isInitialized())
        QCoro::waitFor(EditorNativeLib::instance().init());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.dart"));
    writeSource(path, 100LL << 20);
    warmRead(path);
    {
        ScrivetController controller;
        controller.setOpenedFile(path);
        FindController find(&controller);
        find.setActive(true);
        // "result1" stands in about a quarter of one line shape in eight.
        const QString word = QStringLiteral("result1");
        std::vector<double> cpu;
        std::vector<double> wall;
        for (int run = 0; run < 5; ++run) {
            const Timed t = timeOnce([&] { find.find(word, false); });
            cpu.push_back(t.cpuMs);
            wall.push_back(t.wallMs);
        }
        std::printf("find-all \"%s\" in %.1f MB (%lld lines): %zu matches, median of 5: %.1f ms CPU, %.1f ms wall\n",
                    qPrintable(word), double(controller.rope().handle()->snapshot().lenBytes()) / (1 << 20),
                    static_cast<long long>(controller.lineCount()), find.matches().size(), median(cpu),
                    median(wall));

        // A non-ASCII query without case sensitivity compares decoded
        // characters instead of bytes: the slower road.
        const QString accented = QStringLiteral("CAF\u00C9 ");
        const Timed slow = timeOnce([&] { find.find(accented, false); });
        std::printf("find-all \"%s\" (case-blind, characters): %zu matches, %.1f ms CPU, %.1f ms wall\n",
                    qPrintable(accented), find.matches().size(), slow.cpuMs, slow.wallMs);
        find.find(word, false);

        // Keys in the middle of the file, some of them making new matches,
        // with the buffer flushed now and then as typing pauses.
        controller.setSelectionSilently(EditorSelection::collapsed(controller.getLineStartOffset(
            controller.lineCount() / 2)));
        const QString typed = QStringLiteral("x = result1; ");
        std::vector<double> keyCpu;
        std::vector<double> keyWall;
        for (int i = 0; i < 300; ++i) {
            const QString key = typed.mid(i % typed.size(), 1);
            const Timed t = timeOnce([&] { controller.updateEditingValueWithDeltas({keyInsertionDelta(controller, key)}); });
            keyCpu.push_back(t.cpuMs);
            keyWall.push_back(t.wallMs);
            clock.advance(i % 20 == 19 ? 200 : 30);
        }
        const size_t expected = TextSearch::findAll(controller.documentSnapshot(), LiteralPattern(word, false)).size();
        std::printf("key typed while find is active, 300 keys: median %.3f ms CPU, %.3f ms wall; max %.3f ms wall; "
                    "%zu matches after (a fresh search: %zu)\n",
                    median(keyCpu), median(keyWall), *std::max_element(keyWall.begin(), keyWall.end()),
                    find.matches().size(), expected);
        find.dispose();
    }
    ScrivetHost::install(previous);
}

const RegisterFigureSection findFigureSection("find", 20, findFigures);

} // namespace

} // namespace orvane::bench
