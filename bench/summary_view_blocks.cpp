// The summary of a reply built as the transcript builds it, in a shown
// window: the widget is made, the window lays it out and paints it, and two
// frames later the rendered markdown replaces the styled prose and is laid
// out and painted in its turn. Every piece of that work runs on the UI
// thread, so the figure is the longest single stretch the window could not
// answer: the time of one event (or of one after-frame callback, or of the
// widget's construction), beside the budget of 100 ms. Each shape is a short
// unit repeated to 16 k and 64 k UTF-16 units (their ratio is about 4 when the
// work is linear), then the replies of the size that froze the window.
// Processor time of the UI thread; the machine's load is printed. Run a
// Release build; CI does not run it.
#include "app/ai/blocks/ai_markdown_summary_widget.h"
#include "app/core/after_frame.h"
#include "bench/bench_timing.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

using namespace orvane;

namespace {

constexpr double kBudgetMs = 100.0;

// Times every event the application delivers from the event loop (not the
// ones sent from inside another), since each of them holds the window.
class BlockTimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0) {
            ++m_depth;
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        ++m_depth;
        // Read before: the event may delete its receiver.
        const int type = int(event->type());
        const char *className = receiver->metaObject()->className();
        bool handled = false;
        const double ms = bench::timeOnce([&] { handled = QApplication::notify(receiver, event); }).cpuMs;
        --m_depth;
        if (ms > longest)
            note(ms, "event " + std::to_string(type) + " to " + className);
        else
            total += ms;
        return handled;
    }

    void note(double ms, const std::string &what)
    {
        if (ms > longest) {
            longest = ms;
            longestWhat = what;
        }
        total += ms;
    }
    void reset()
    {
        longest = total = 0;
        longestWhat.clear();
    }

    double longest = 0;
    double total = 0;
    // What it was; an event by its type and receiver.
    std::string longestWhat;

private:
    int m_depth = 0;
};

struct Blocks {
    double longest = 0;
    double total = 0;
    std::string what;
};

// Shown in a chat column 600 wide, left until the rendered markdown is laid
// out and painted.
Blocks buildShown(BlockTimingApplication &app, const QString &markdown)
{
    // The transcript scrolls: the window keeps its size however tall the
    // summary grows.
    QScrollArea window;
    window.setWidgetResizable(true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    window.setWidget(column);
    window.resize(600, 800);
    window.show();
    QApplication::processEvents();
    app.reset();
    AiMarkdownSummaryWidget *summary = nullptr;
    app.note(bench::timeOnce([&] {
                 summary = new AiMarkdownSummaryWidget(markdown, false, column);
                 layout->insertWidget(0, summary);
             }).cpuMs,
             "construction");
    // Frames until nothing waits for one (the summary's switch to markdown
    // and every later step of a long reply) and the worker has given the
    // text of a long reply.
    for (int frame = 0; frame < 100000; ++frame) {
        // The window answers meanwhile; only its own work is timed.
        if (!summary->isTextPrepared())
            QThreadPool::globalInstance()->waitForDone();
        // Twice: what the frame's own callbacks posted (a view's new
        // height) is handled before the queue is looked at.
        QApplication::processEvents();
        QApplication::processEvents();
        if (frame >= 4 && AfterFrame::pendingCount() == 0 && summary->isTextPrepared())
            break;
        app.note(bench::timeOnce([] { AfterFrame::pump(); }).cpuMs, "after-frame step");
    }
    QApplication::processEvents();
    app.note(bench::timeOnce([&] { window.repaint(); }).cpuMs, "paint");
    const Blocks blocks{app.longest, app.total, app.longestWhat};
    if (!summary->isRichPaintReady() || !summary->isTextPrepared())
        std::printf("  (the markdown was not reached)\n");
    return blocks;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BlockTimingApplication app(argc, argv);
    std::printf("load average %.1f; budget %.0f ms for the longest block\n", loadAverage(), kBudgetMs);
    // Fonts and caches warm once, as they are in a running program.
    buildShown(app, QStringLiteral("Warm *up* `code` :rocket:\n\n- a\n  - b"));

    struct Shape {
        const char *name;
        const char *unit;
    };
    const Shape shapes[] = {
        {"inline code spans in one paragraph", "`a` "},
        {"nested list", "- "},
        {"emoji shortcodes", ":rocket: "},
    };
    int over = 0;
    // A word as the first argument times only the shapes whose name holds it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Shape &shape : shapes) {
        if (!QString::fromUtf8(shape.name).contains(only))
            continue;
        const QString unit = QString::fromUtf8(shape.unit);
        Blocks at[2];
        const qsizetype sizes[2] = {16 * 1024, 64 * 1024};
        // A line of list markers alone is a thematic break: the innermost
        // item holds a word.
        for (int i = 0; i < 2; ++i)
            at[i] = buildShown(app, unit.repeated(sizes[i] / unit.size() + 1).left(sizes[i] - 4) +
                                        QStringLiteral("deep"));
        const double ratio = at[0].total > 0 ? at[1].total / at[0].total : 0;
        std::printf("%-36s longest block 16 k %7.1f ms, 64 k %7.1f ms (budget %.0f, %s)%s; all work 16 k %7.1f ms, "
                    "64 k %7.1f ms, ratio %4.1f\n",
                    shape.name, at[0].longest, at[1].longest, kBudgetMs, at[1].what.c_str(),
                    at[1].longest > kBudgetMs ? " OVER" : "", at[0].total, at[1].total, ratio);
        std::fflush(stdout);
        over += at[1].longest > kBudgetMs ? 1 : 0;
    }
    const struct {
        const char *name;
        QString markdown;
    } hostile[] = {
        {"1 MB, 50,000 code spans in one paragraph", QStringLiteral("`identifier_ab` word ").repeated(50000).left(1 << 20)},
        {"a list nested 10,000 deep", QStringLiteral("- ").repeated(10000) + QStringLiteral("deep")},
        {"64 k emoji shortcodes", QStringLiteral(":rocket: ").repeated(65536)},
    };
    for (const auto &reply : hostile) {
        if (!QString::fromUtf8(reply.name).contains(only))
            continue;
        const Blocks blocks = buildShown(app, reply.markdown);
        std::printf("%-44s longest block %9.1f ms (budget %.0f, %s)%s, all work %9.1f ms\n", reply.name,
                    blocks.longest, kBudgetMs, blocks.what.c_str(), blocks.longest > kBudgetMs ? " OVER" : "", blocks.total);
        std::fflush(stdout);
        over += blocks.longest > kBudgetMs ? 1 : 0;
    }
    return over > 0 ? 1 : 0;
}
