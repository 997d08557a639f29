// Editor core figures on a generated 100 MB source file: opening (beside the
// time fresh memory of the file's size takes, which no open can beat), short
// edits with line lookups, typing through the text-input path, undoing it
// all, and the memory the document adds. Prints figures; not a test.

#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/core/undo_redo_controller.h"
#include "scrivet/input/widget_text_input_connection.h"
#include "scrivet/native/editor_native_lib.h"
#include "scrivet/native/rope_block.h"
#include "bench/bench_timing.h"
#include "bench/editor_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace orvane;
using namespace orvane::bench;

namespace {

quint64 documentHash(const ScrivetController &controller)
{
    quint64 hash = 1469598103934665603ULL;
    controller.rope().handle()->snapshot().forEachChunk(0, [&](std::string_view chunk) {
        for (char c : chunk) {
            hash ^= quint64(static_cast<unsigned char>(c));
            hash *= 1099511628211ULL;
        }
        return true;
    });
    return hash;
}

void editFigures(const QString &path, qint64 megabytes)
{
    ScrivetController controller;
    controller.setOpenedFile(path);
    std::mt19937 rng(7);
    std::vector<double> times;
    std::vector<double> cpuTimes;
    times.reserve(1000);
    cpuTimes.reserve(1000);
    qint64 sink = 0;
    for (int i = 0; i < 1000; ++i) {
        const qint64 at = qint64(rng() % quint64(controller.length() - 10));
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        controller.replaceRange(at, at + 3, QStringLiteral("ab\u00E9"));
        const qint64 line = controller.getLineAtOffset(at);
        sink += controller.getLineText(line).size();
        cpuTimes.push_back(threadCpuMs() - cpu);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("replaceRange + getLineAtOffset + getLineText, %lld MB, 1000 edits: median %.4f ms, max %.4f ms; "
                "CPU median %.4f ms, max %.4f ms (checksum %lld)\n",
                static_cast<long long>(megabytes), median(times), *std::max_element(times.begin(), times.end()),
                median(cpuTimes), *std::max_element(cpuTimes.begin(), cpuTimes.end()),
                static_cast<long long>(sink % 10));
}

// The floor of any open: as much fresh memory as the file holds, allocated
// and every page touched once. Huge pages are what the open asks for; the
// plain pages show what asking saves.
double freshMemoryMs(qint64 bytes, bool hugePages)
{
    QElapsedTimer t;
    t.start();
    std::shared_ptr<char[]> memory = hugePages ? RopeBlock::allocate(size_t(bytes))
                                               : std::shared_ptr<char[]>(new char[size_t(bytes)]);
    for (qint64 at = 0; at < bytes; at += 4096)
        static_cast<volatile char *>(memory.get())[at] = 1;
    return double(t.nsecsElapsed()) / 1e6;
}

// Opens the file a few times, each beside the floor measured just before
// it: the machine is shared, so one pair alone says little.
void openFigures(const QString &path, int rounds)
{
    const qint64 fileSize = QFileInfo(path).size();
    std::vector<double> opens, floors, hugeFloors;
    for (int round = 1; round <= rounds; ++round) {
        const double floor = freshMemoryMs(fileSize, false);
        const double hugeFloor = freshMemoryMs(fileSize, true);
        const qint64 rssBefore = residentBytes();
        auto controller = std::make_unique<ScrivetController>();
        QElapsedTimer open;
        open.start();
        const double cpu = threadCpuMs();
        controller->setOpenedFile(path);
        const qint64 lines = controller->lineCount();
        const double openCpu = threadCpuMs() - cpu;
        const double openMs = double(open.nsecsElapsed()) / 1e6;
        const qint64 added = residentBytes() - rssBefore;
        std::printf("open %d: %.1f ms (%.1f ms CPU, %lld lines); fresh memory allocated and touched: %.1f ms in "
                    "huge pages, %.1f ms in 4 KB pages\n",
                    round, openMs, openCpu, static_cast<long long>(lines), hugeFloor, floor);
        // Later rounds reuse the heap an earlier document gave back, which
        // hides the tree's nodes: only the first says what a document adds.
        if (round == 1) {
            std::printf("resident memory added by the document: %.1f MB (%.2f x the file)\n",
                        double(added) / (1 << 20), double(added) / double(fileSize));
        }
        opens.push_back(openMs);
        floors.push_back(floor);
        hugeFloors.push_back(hugeFloor);
    }
    auto range = [](const std::vector<double> &v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    const auto [openMin, openMax] = range(opens);
    const auto [hugeMin, hugeMax] = range(hugeFloors);
    const auto [floorMin, floorMax] = range(floors);
    std::printf("open of %.1f MB: %.1f to %.1f ms (budget 1000 ms); floor, fresh memory of that size: %.1f to %.1f ms "
                "in huge pages, %.1f to %.1f ms in 4 KB pages\n",
                double(fileSize) / (1 << 20), openMin, openMax, hugeMin, hugeMax, floorMin, floorMax);
}

} // namespace

int main(int argc, char **argv)
{
    // "--typing-only" skips the smaller files, for profiling the typing path.
    const bool typingOnly = argc > 1 && qstrcmp(argv[1], "--typing-only") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchClock clock;
    ScrivetHost::Hooks hooks;
    hooks.clock = &clock;
    ScrivetHost::install(hooks);
    QCoro::waitFor(EditorNativeLib::instance().init());

    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.dart"));
    writeSource(big, 100LL << 20);
    warmRead(big);
    // First, while no earlier document has left freed heap to reuse.
    openFigures(big, 5);
    for (qint64 mb : {1, 10}) {
        if (typingOnly)
            break;
        const QString small = dir.filePath(QStringLiteral("small%1.dart").arg(mb));
        writeSource(small, mb << 20);
        warmRead(small);
        editFigures(small, mb);
    }
    warmRead(big);

    ScrivetController controller;
    QElapsedTimer open;
    open.start();
    controller.setOpenedFile(big);
    const qint64 lines = controller.lineCount();
    const double openMs = double(open.nsecsElapsed()) / 1e6;
    const qint64 fileSize = QFileInfo(big).size();
    std::printf("file: %.1f MB, %lld lines\n", double(fileSize) / (1 << 20), static_cast<long long>(lines));
    std::printf("openedFile to first lineCount: %.1f ms\n", openMs);
    if (!typingOnly)
        editFigures(big, 100);

    // Typing through the widget's text-input connection into the middle.
    UndoRedoController undo;
    controller.setUndoController(&undo);
    QWidget host;
    auto connection = std::make_shared<WidgetTextInputConnection>(&host, &controller);
    controller.setInputConnection(connection);
    const qint64 middle = controller.getLineStartOffset(lines / 2) + 4;
    controller.setSelectionSilently(EditorSelection::collapsed(middle));
    connection->setEditingState(controller.currentTextEditingValue());
    clock.advance(1000);
    const quint64 hashBefore = typingOnly ? 0 : documentHash(controller);
    const qint64 lengthBefore = controller.length();
    std::mt19937 rng(3);
    QElapsedTimer typing;
    typing.start();
    const double typingCpuStart = threadCpuMs();
    // Long identifiers and single blanks, so that the steps stay below the
    // history's cap of 1000 and all of it can be undone.
    int wordLeft = 0;
    for (int i = 0; i < 10000; ++i) {
        const bool blank = wordLeft == 0;
        wordLeft = blank ? 20 + int(rng() % 20) : wordLeft - 1;
        const QString ch = blank ? QStringLiteral(" ") : QString(QChar(u'a' + int(rng() % 26)));
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(&host, &key);
        clock.advance((i + 1) % 100 == 0 ? 1000 : 30);
    }
    const double typingMs = double(typing.nsecsElapsed()) / 1e6;
    const double typingCpu = threadCpuMs() - typingCpuStart;
    std::printf("10,000 keys typed through the text-input path: %.1f ms in all, %.1f ms CPU (%zd undo steps), "
                "length +%lld\n",
                typingMs, typingCpu, static_cast<ssize_t>(undo.undoStack().size()),
                static_cast<long long>(controller.length() - lengthBefore));
    QElapsedTimer undoing;
    undoing.start();
    const double undoCpuStart = threadCpuMs();
    int steps = 0;
    while (undo.undo())
        ++steps;
    const double undoMs = double(undoing.nsecsElapsed()) / 1e6;
    const double undoCpu = threadCpuMs() - undoCpuStart;
    clock.advance(1000);
    const bool restored =
        (typingOnly || documentHash(controller) == hashBefore) && controller.length() == lengthBefore;
    std::printf("undoing all of it: %.1f ms, %.1f ms CPU for %d steps; original text restored: %s\n", undoMs, undoCpu,
                steps, restored ? "yes" : "NO");
    controller.setInputConnection(nullptr);
    return restored ? 0 : 1;
}
