// Editor render figures: a frame is one input followed by painting a
// 1280x800 view. Scrolling a generated 100 MB source file (10,000 wheel
// steps of 3 lines at random places, 1,000 page jumps), paging through a
// 10 MB markdown file with wrapping on, and typing 2,000 keys at the end of
// a 100,000-line file. The budget is 16 ms a frame.

#include "bench/bench_timing.h"
#include "bench/editor_bench_program.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/highlight/lexer_highlight_engine.h"
#include "scrivet/native/editor_native_lib.h"
#include "scrivet/view/code_field_renderer.h"
#include "scrivet/view/scrivet_animation_value.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QImage>
#include <QPainter>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <limits>

using namespace orvane;
using namespace orvane::bench;

namespace {

// Drives the real renderer without a window, painting into an image the size of the view. Each
// scenario opens or builds a document, wraps it in a view, paints one untimed frame, then times an
// input together with the frame that follows. Layout, when the input makes it necessary, falls
// inside that time. CPU and wall samples are gathered side by side and printed per scenario.
constexpr double kRenderBenchWidth = 1280;
constexpr double kRenderBenchHeight = 800;

// Holds what the renderer needs around it: scroll positions, caret and line-flash values, and the
// target image. The text controller is only referenced, so callers declare it before the view and
// it outlives it.
struct RenderBenchView {
    explicit RenderBenchView(ScrivetController &controller, bool wrap)
    {
        // Both scroll controllers get their viewport size before the renderer that points at them
        // is built and laid out.
        vscroll.attach(kRenderBenchHeight, 0);
        hscroll.attach(kRenderBenchWidth, 0);
        CodeFieldRendererConfig config;
        config.lineWrap = wrap;
        config.engines = LexerHighlightEngine::factory();
        CodeFieldRenderer::References refs;
        refs.controller = &controller;
        refs.vscrollController = &vscroll;
        refs.hscrollController = &hscroll;
        refs.hasFocus = [] { return true; };
        refs.caretBlinkController = &blink;
        refs.lineHighlightController = &flash;
        refs.viewSize = [] { return QSizeF(kRenderBenchWidth, kRenderBenchHeight); };
        renderer = std::make_unique<CodeFieldRenderer>(refs, config);
        layout();
    }
    void layout()
    {
        renderer->performLayout();
        // The furthest scroll position is the content height less one viewport: 2000 high gives
        // 1200. Content shorter than the view gives 0, not a negative extent.
        vscroll.setMaxScrollExtent(std::max(0.0, renderer->size().height() - kRenderBenchHeight));
    }
    void frame()
    {
        // Layout comes before the dirty region is taken, so whatever it marks for repainting is
        // painted in this same frame.
        if (renderer->needsLayout())
            layout();
        // Only this region is repainted. The scroll shift is taken too but dropped, as nothing
        // reads the image's pixels afterwards.
        const QRegion dirty = renderer->takeDirtyRegion();
        (void)renderer->takeScrollShift();
        QPainter painter(&image);
        renderer->paint(painter, QPointF(0, 0), dirty);
    }

    ScrivetScrollController vscroll;
    ScrivetScrollController hscroll;
    ScrivetAnimationValue blink{1.0};
    ScrivetAnimationValue flash{0.0};
    QImage image{int(kRenderBenchWidth), int(kRenderBenchHeight), QImage::Format_ARGB32_Premultiplied};
    // Declared last so that it is destroyed first, while the controllers it points to still exist.
    std::unique_ptr<CodeFieldRenderer> renderer;
};

void scrollFigures(const QString &path)
{
    ScrivetController controller;
    controller.setOpenedFile(path);
    RenderBenchView view(controller, false);
    view.frame();
    // A fixed seed gives the same sequence of places on every run, so figures can be compared.
    std::mt19937 rng(7);
    const double lineHeight = view.renderer->lineHeight();
    const double maxTop = view.vscroll.ruruvMaxScrollExtent();
    std::vector<double> cpu, wall;
    // Every 100 steps form one run of neighbouring frames, 300 lines long, from a random start;
    // 10,000 steps visit 100 places.
    for (int i = 0; i < 10000; ++i) {
        // A wheel step of 3 lines, every 100th at a new random place.
        const double base = i % 100 == 0 ? double(rng() % quint32(std::max(1.0, maxTop))) : view.vscroll.ruruvPixels();
        const Timed t = timeOnce([&] {
            view.vscroll.jumpTo(base + 3 * lineHeight);
            view.frame();
        });
        cpu.push_back(t.cpuMs);
        wall.push_back(t.wallMs);
    }
    printFrameFigures("100 MB unwrapped, wheel steps of 3 lines", cpu, wall);
    cpu.clear();
    wall.clear();
    // Here each frame lands somewhere new, so little of the previous screen can be reused. The max
    // with 1.0 keeps the modulus from being zero when the document fits the view.
    for (int i = 0; i < 1000; ++i) {
        const double top = double(rng() % quint32(std::max(1.0, maxTop)));
        const Timed t = timeOnce([&] {
            view.vscroll.jumpTo(top);
            view.frame();
        });
        cpu.push_back(t.cpuMs);
        wall.push_back(t.wallMs);
    }
    printFrameFigures("100 MB unwrapped, page jumps", cpu, wall);
}

void wrappedFigures(const QString &path, qsizetype frameLimit)
{
    ScrivetController controller;
    controller.setOpenedFile(path);
    RenderBenchView view(controller, true);
    view.frame();
    std::vector<double> cpu, wall;
    // A viewport at a time to the end; the extent grows as heights become known.
    while (view.vscroll.ruruvPixels() < view.vscroll.ruruvMaxScrollExtent() && qsizetype(cpu.size()) < frameLimit) {
        // The target is worked out before the timer starts, from the position the last jump really
        // reached.
        const double next = view.vscroll.ruruvPixels() + kRenderBenchHeight;
        const Timed t = timeOnce([&] {
            view.vscroll.jumpTo(next);
            view.frame();
        });
        cpu.push_back(t.cpuMs);
        wall.push_back(t.wallMs);
        // Setting the variable, even to an empty value, lists the slow frames. The sample is
        // already stored, so size() - 1 is its index, and the printing is not timed.
        if (qEnvironmentVariableIsSet("ORVANE_BENCH_SLOW") && t.cpuMs > 16)
            std::printf("slow frame %zu: %.3f ms, top %.0f of %.0f\n", cpu.size() - 1, t.cpuMs, next,
                        view.vscroll.ruruvMaxScrollExtent());
    }
    printFrameFigures("10 MB markdown, wrapped, a viewport at a time", cpu, wall);
}

// Takes the program's clock because timers in the editor move with it; the loop advances it by
// hand between keys.
void typingFigures(BenchClock &clock)
{
    ScrivetController controller;
    controller.setText(EditorBenchProgram::typingDocument());
    UndoRedoController undo;
    controller.setUndoController(&undo);
    RenderBenchView view(controller, false);
    controller.setSelectionSilently(EditorSelection::collapsed(controller.length()));
    // Scrolls to the bottom, where the caret is, so the typed line is visible and has to be
    // repainted.
    view.vscroll.jumpTo(view.vscroll.ruruvMaxScrollExtent());
    view.frame();
    std::vector<double> cpu, wall;
    for (int i = 0; i < 2000; ++i) {
        // Enter falls on i = 39, 79 and so on: 50 line breaks among 1,950 letters.
        const QString key = (i + 1) % 40 == 0 ? QStringLiteral("\n") : QStringLiteral("x");
        const Timed t = timeOnce([&] {
            controller.updateEditingValueWithDeltas({keyInsertionDelta(controller, key)});
            view.frame();
        });
        cpu.push_back(t.cpuMs);
        wall.push_back(t.wallMs);
        // The mark is 12 ms, under the 16 ms budget, so keys that come close to it are listed too.
        if (qEnvironmentVariableIsSet("ORVANE_BENCH_SLOW") && t.cpuMs > 12)
            std::printf("slow key %d (%s): %.3f ms\n", i, key == QStringLiteral("\n") ? "Enter" : "x", t.cpuMs);
        // The buffer's flush and the other timers land between keys.
        const Timed timers = timeOnce([&] {
            clock.advance(30);
            view.frame();
        });
        // Timer frames join the same lists as key frames, so 2,000 keys give 4,000 samples and the
        // printed figures cover both kinds.
        cpu.push_back(timers.cpuMs);
        wall.push_back(timers.wallMs);
    }
    printFrameFigures("100,000 lines, 2,000 keys at the end (Enter every 40, 30 ms apart)", cpu, wall);
}

} // namespace

// Without an option it runs typing, then wrapped paging, then scrolling. Only the first argument
// is looked at, so the two options cannot be combined.
int main(int argc, char **argv)
{
    EditorBenchProgram program(argc, argv);
    // "--wrapped-only" runs the markdown figures alone, for profiling;
    // "--first-jump" only the first of them.
    const bool firstJump = program.firstArgumentIs("--first-jump");
    const bool wrappedOnly = firstJump || program.firstArgumentIs("--wrapped-only");
    if (!wrappedOnly)
        typingFigures(program.clock());
    // Runs in every mode. A limit of 1 stops after the first timed jump, and the largest qsizetype
    // amounts to no limit.
    wrappedFigures(program.markdownFile(), firstJump ? 1 : std::numeric_limits<qsizetype>::max());
    if (wrappedOnly)
        return 0;
    scrollFigures(program.sourceFile());
    return 0;
}
