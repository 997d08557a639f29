// The assistant panel's transcript list under load: 1,000 messages (short
// prompts and mixed replies) scrolled from the top to the end twice, each
// pass starting once the view at the top has come to rest, then a
// 1 MB reply streamed into the live row in 5,000 deltas, each delta applied
// as the turn runner applies it and followed by one drawn frame. Prints the
// UI-thread frame times (max, p99), the rows that have widgets, any widget
// found beyond the cache extent, and the widgets of the list after each
// pass. Budgets (Release): no scroll frame over 16 ms; while streaming a p99
// of at most 16 ms and no frame over 33 ms; no widget beyond the cache
// extent, no growth on the second pass. CI does not run it.
//
// With `--show N` it only shows a stored transcript of N messages and
// prints the time to its first drawn frame (budget 150 ms for 5,000).
// With `--slow-frames MS` each scroll frame over MS ms is printed with its
// parts (frame callbacks, events, paint) and the rows it built.
#include "app/ai/activity/ai_turn_billing_intent_store.h"
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/panel/ai_chat_message_list.h"
#include "app/ai/panel/ai_completed_assistant_message.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/core/after_frame.h"
#include "app/platform/get_storage_helper.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_scroll_controller.h"
#include "bench/bench_timing.h"
#include "bench/markup_reply_generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvane;

namespace {

constexpr int kMessages = 1000;
constexpr int kScrollStep = 120;
constexpr qsizetype kReplyUnits = 1 << 20;
constexpr int kDeltas = 5000;
constexpr double kFrameBudgetMs = 16.0;
constexpr double kStreamMaxBudgetMs = 33.0;
constexpr double kFirstFrameBudgetMs = 150.0;
const QString kBenchChat = QStringLiteral("bench-chat");
const QString kBenchProject = QStringLiteral("bench-project");

class BenchIde final : public AiIdePort {
public:
    std::optional<QString> projectRoot() const override { return std::nullopt; }
    QStringList openFilePaths() const override { return {}; }
    std::optional<QString> activeFilePath() const override { return std::nullopt; }
    bool localDiskIsSourceOfTruth() const override { return false; }
    qint64 diskRevision() const override { return 0; }
    QMap<QString, QString> aiDiffBaselinesSnapshot() const override { return {}; }
    bool removeAiDiffBaselineAndReviewPair(const QString &) override { return false; }
    void suppressDiskWatchForPath(const QString &) override {}
    void notifyLocalDiskWrite(const QString &) override {}
    void noteExternalAgentFileWrite(const QStringList &) override {}
    void flushPendingDiskRevisionNotify() override {}
    std::optional<QString> editorLockMemberId() const override { return QStringLiteral("bench-user"); }
    ProjectRole editorLockRole() const override { return ProjectRole::owner; }
    bool editorLockIsSupportSession() const override { return false; }
    bool isCloudAutoSaveEnabled() const override { return false; }
    bool isDesignSurface() const override { return false; }
    // The bench never switches surfaces.
    Subscription watchDesignSurface(std::function<void()>) override { return {}; }
    bool aiPanelOnLeft() const override { return false; }
    void toggleAiPanelCollapsed() override {}
    void invalidateProjectDiskReadCache() override {}
    void reloadPathsFromDisk(const QStringList &) override {}
    void notifyProjectTreeChanged(const QStringList &) override {}
    bool isPreviewBuildStarting() const override { return false; }
    // The benchmark opens no files: the cards' IDE calls read nothing.
    Subscription watchSession(std::function<void()>) override { return {}; }
    QString resolveEditorRelativePath(const QString &path) const override { return path; }
    bool isVirtualEditorPath(const QString &) const override { return false; }
    std::optional<QString> syncedCleanContentForPath(const QString &) const override { return std::nullopt; }
    void setSyncedCleanContent(const QString &, const QString &) override {}
    std::optional<QString> aiDiffBaselineForPath(const QString &) const override { return std::nullopt; }
    bool hasPendingAiDiffReview(const QString &) const override { return false; }
    std::optional<QString> openFileContentSeedForPath(const QString &) const override { return std::nullopt; }
    std::optional<QString> editedContentForPath(const QString &) const override { return std::nullopt; }
    bool isDiffReviewOpen(const QString &) const override { return false; }
    void setAiDiffBaseline(const QString &, const QString &) override {}
    void setAiDiffReviewDisplayPair(int, const QString &, const QString &, const QString &) override {}
    void clearAiDiffReviewDisplayPair(const QString &) override {}
    void clearDiffReview(const QString &) override {}
    void clearOpenFileContentSeed(const QString &) override {}
    void dismissAiDiff(const QString &) override {}
    void seedOpenFileContent(const QString &, const QString &) override {}
    void clearPendingDiskSave(const QString &) override {}
    void openDiffReview(const QString &) override {}
    void openFile(const QString &) override {}
    void openFileAtLine(const QString &, int, int) override {}
    void revealPathInExplorer(const QString &) override {}
    void revealDev() override {}
    void showMissingFileNotice(QWidget *, const QString &) override {}
    void openChatMermaidPreview(const QString &) override {}
    std::optional<QString> chatMermaidPreviewSourceForPath(const QString &) const override { return std::nullopt; }
    void closeFile(const QString &) override {}
    QString debugSessionEvidenceSection() const override { return {}; }
};

class BenchEnvironment final : public AiAssistantEnvironment {
public:
    std::optional<QString> openProjectId() const override { return kBenchProject; }
    std::optional<QString> openProjectTypeId() const override { return QStringLiteral("web_basic"); }
    std::optional<ProjectModel> openProject() const override
    {
        ProjectModel project;
        project.uid = kBenchProject;
        project.typeId = QStringLiteral("web_basic");
        return project;
    }
    QString signedInUserId() const override { return QStringLiteral("bench-user"); }
    AiIdePort &ide() const override { return m_ide; }
    std::optional<UserModel> signedInUser() const override { return std::nullopt; }
    void rememberComposerSettings(const AiComposerSettings &) const override {}
    // Signed out: a balance has no account to go to.
    void applyTokenBalance(qint64) const override {}
    AiBillingSettings billingSettings() const override { return {}; }
    std::optional<QString> codebaseIndexRoot() const override { return std::nullopt; }
    AiReferenceLookupHelper::ProjectFolders dashboardProjectFolders() const override { return {}; }
    void noteProjectLocalEdits() const override {}
    bool projectHasLocalEdits() const override { return false; }
    void markOpenProjectSkillChanged() const override {}

private:
    mutable BenchIde m_ide;
};

// With --slow-frames: the costliest events of the frame, by receiver class and type.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool timing = false;
    std::vector<std::pair<double, QString>> events;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!timing || m_depth > 0)
            return QApplication::notify(receiver, event);
        const QString what = QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char(':')
                             + QString::number(int(event->type()));
        ++m_depth;
        bool handled = false;
        const bench::Timed took = bench::timeOnce([&] { handled = QApplication::notify(receiver, event); });
        --m_depth;
        events.emplace_back(took.cpuMs, what);
        return handled;
    }

private:
    int m_depth = 0;
};

struct FrameFigures {
    std::vector<double> ms;
    int mostRowsBuilt = 0;
    int beyondExtent = 0;

    void print(const char *name) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double max = sorted.empty() ? 0 : sorted.back();
        const double p95 = percentile(sorted, 0.95);
        const double p99 = percentile(sorted, 0.99);
        double sum = 0;
        for (double v : sorted)
            sum += v;
        std::printf("%-22s frames %5zu  mean %7.3f ms  p95 %7.3f ms  p99 %7.3f ms  max %7.3f ms  rows built <= %d  "
                    "beyond extent %d\n",
                    name, sorted.size(), sorted.empty() ? 0 : sum / double(sorted.size()), p95, p99, max,
                    mostRowsBuilt, beyondExtent);
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double p99() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return percentile(sorted, 0.99);
    }
    static double percentile(const std::vector<double> &sorted, double share)
    {
        return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * share))];
    }
};

// One drawn frame: what the event loop and the frame callbacks do, then the paint.
void drawFrame(QApplication &app, AiChatMessageList &list)
{
    AfterFrame::pump();
    app.processEvents();
    list.viewport()->repaint();
}

void noteRows(const AiChatMessageList &list, FrameFigures &figures)
{
    const QStringList built = list.builtRowKeys();
    figures.mostRowsBuilt = std::max(figures.mostRowsBuilt, int(built.size()));
    const int scroll = list.verticalScrollBar()->value();
    const int viewport = list.viewport()->height();
    for (const QString &key : built) {
        const QWidget *row = list.rowWidget(key);
        const std::optional<int> top = list.rowTop(key);
        if (!row || !top)
            continue;
        if (*top + row->height() < scroll - list.cacheExtent() || *top > scroll + viewport + list.cacheExtent())
            ++figures.beyondExtent;
    }
}

int listWidgets(QApplication &app, const AiChatMessageList &list)
{
    app.sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(list.findChildren<QWidget *>().size());
}

// One scroll frame timed part by part, and the rows it gave widgets.
void printSlowFrame(const AiChatMessageList &list, int pass, int frameIndex, double ms,
                    const bench::Timed &pump, const bench::Timed &events, const bench::Timed &paint,
                    const QStringList &builtBefore)
{
    // Each new row with its top relative to the viewport's top.
    QStringList added;
    const int scroll = list.verticalScrollBar()->value();
    for (const QString &key : list.builtRowKeys()) {
        if (builtBefore.contains(key))
            continue;
        const std::optional<int> top = list.rowTop(key);
        const QWidget *row = list.rowWidget(key);
        added << QStringLiteral("%1@%2+%3").arg(key).arg(top ? *top - scroll : 0).arg(row ? row->height() : 0);
    }
    std::printf("  pass %d frame %4d: %7.3f ms (callbacks %6.3f, events %6.3f, paint %6.3f) at %d, new rows: %s\n",
                pass, frameIndex, ms, pump.cpuMs, events.cpuMs, paint.cpuMs, scroll,
                qPrintable(added.join(QStringLiteral(" "))));
}

// True when every built reply shows its whole body and no frame callback waits.
bool viewAtRest(const AiChatMessageList &list)
{
    if (AfterFrame::pendingCount() > 0)
        return false;
    for (const QString &key : list.builtRowKeys()) {
        const QWidget *row = list.rowWidget(key);
        const auto *reply = row ? row->findChild<const AiCompletedAssistantMessage *>() : nullptr;
        if (reply && reply->awaitsFullBody())
            return false;
    }
    return true;
}

// A user scrolls from a view that has come to rest: the replies in it were
// parsed and built while it stood still. Frames are drawn until then (the
// parses run on workers, so this waits in real time, at most a few seconds).
void drawUntilAtRest(QApplication &app, AiChatMessageList &list)
{
    QElapsedTimer waited;
    waited.start();
    drawFrame(app, list);
    while (!viewAtRest(list) && waited.elapsed() < 5000) {
        QThread::msleep(1);
        drawFrame(app, list);
    }
}

FrameFigures scrollEndToEnd(TimedApplication &app, AiChatMessageList &list, int pass, double slowFrameMs)
{
    FrameFigures figures;
    QScrollBar *bar = list.verticalScrollBar();
    bar->setValue(0);
    drawUntilAtRest(app, list);
    // The end moves out as trailing rows are measured; the pass is over when
    // a step no longer moves the view.
    int stillFrames = 0;
    while (stillFrames < 3) {
        const int before = bar->value();
        if (slowFrameMs > 0) {
            // The same frame as drawFrame, timed by part.
            const QStringList builtBefore = list.builtRowKeys();
            const bench::Timed frame =
                bench::timeOnce([&] { bar->setValue(std::min(bar->maximum(), before + kScrollStep)); });
            const bench::Timed pump = bench::timeOnce([] { AfterFrame::pump(); });
            app.events.clear();
            app.timing = true;
            const bench::Timed events = bench::timeOnce([&] { app.processEvents(); });
            app.timing = false;
            const bench::Timed paint = bench::timeOnce([&] { list.viewport()->repaint(); });
            const double ms = frame.cpuMs + pump.cpuMs + events.cpuMs + paint.cpuMs;
            figures.ms.push_back(ms);
            if (ms > slowFrameMs) {
                printSlowFrame(list, pass, int(figures.ms.size()), ms, pump, events, paint, builtBefore);
                std::sort(app.events.begin(), app.events.end(), std::greater<>());
                for (size_t i = 0; i < std::min<size_t>(5, app.events.size()); ++i)
                    std::printf("      event %6.3f ms %s\n", app.events[i].first, qPrintable(app.events[i].second));
            }
        } else {
            const bench::Timed frame = bench::timeOnce([&] {
                bar->setValue(std::min(bar->maximum(), before + kScrollStep));
                drawFrame(app, list);
            });
            figures.ms.push_back(frame.cpuMs);
        }
        noteRows(list, figures);
        stillFrames = bar->value() == before ? stillFrames + 1 : 0;
    }
    return figures;
}

// Short prompts and mixed replies of 500 to 8,000 characters, alternating.
QList<MessageModel> benchTranscript(int count)
{
    QRandomGenerator random(43);
    QList<MessageModel> messages;
    messages.reserve(count);
    for (int i = 0; i < count; ++i) {
        MessageModel message;
        message.uid = QStringLiteral("m%1").arg(i);
        message.chatId = kBenchChat;
        message.projectId = kBenchProject;
        message.role = i % 2 == 0 ? MessageRole::user : MessageRole::assistant;
        message.content = i % 2 == 0 ? QStringLiteral("Prompt %1: make the list scroll smoothly.").arg(i)
                                     : markupbench::generateMixedReply(500 + random.bounded(7500));
        messages << message;
    }
    return messages;
}

// The number after `option`; 0 without it.
double optionValue(int argc, char **argv, const char *option)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == option)
            return std::max(0.0, QByteArray(argv[i + 1]).toDouble());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    TimedApplication app(argc, argv);
    // By the time a chat opens the program has drawn its toolbars' icons, so
    // the icon face is loaded once here, before any frame is timed.
    OrvaneIcons::pixmap(QStringLiteral("content_copy"), 16, Qt::white);

    GetStorageHelper storage;
    QCoro::waitFor(storage.initAt(home.path() + QStringLiteral("/storage")));
    AiPromptQueueStore queueStore(storage);
    ControllerAiAssistant assistant(std::make_unique<BenchEnvironment>(), queueStore,
                                    AiTurnBillingIntentStore(storage), storage);
    // The deltas are applied as the program's own runner applies them.
    assistant.installTurnRunner(std::make_unique<AiAssistantCursorStream>(assistant, CursorAgentService::instance()));
    assistant.chat()._projectId = kBenchProject;
    assistant.chat()._selectedChatId = kBenchChat;

    const int shown = int(optionValue(argc, argv, "--show"));
    const double slowFrameMs = optionValue(argc, argv, "--slow-frames");
    const int count = shown > 0 ? shown : kMessages;
    const QList<MessageModel> messages = benchTranscript(count);
    qsizetype transcriptUnits = 0;
    for (const MessageModel &message : messages)
        transcriptUnits += message.content.size();
    std::printf("transcript: %d messages, %lld UTF-16 units\n", count, static_cast<long long>(transcriptUnits));

    OrvaneSmoothScrollController scrollController;
    AiChatMessageList list(assistant, &scrollController, AiChatMessageListCallbacks{});
    list.resize(480, 900);
    list.show();
    drawFrame(app, list);
    // The stored transcript arrives, as a chat opens, and its first frame is drawn.
    const bench::Timed firstFrame = bench::timeOnce([&] {
        assistant.transcript()._messages = messages;
        ++assistant.transcript()._transcriptRevision;
        list.setMessageCount(count);
        assistant.notifyListeners();
        drawFrame(app, list);
    });
    std::printf("first frame of %d messages: %.3f ms (wall %.3f ms)\n", count, firstFrame.cpuMs, firstFrame.wallMs);
    if (shown > 0) {
        const bool within = firstFrame.cpuMs <= kFirstFrameBudgetMs;
        std::printf("first frame %.3f ms (budget %.0f ms): %s\n", firstFrame.cpuMs, kFirstFrameBudgetMs,
                    within ? "within budget" : "OVER BUDGET");
        assistant.dispose();
        return within ? 0 : 1;
    }

    const FrameFigures first = scrollEndToEnd(app, list, 1, slowFrameMs);
    const int widgetsAfterFirst = listWidgets(app, list);
    const FrameFigures second = scrollEndToEnd(app, list, 2, slowFrameMs);
    const int widgetsAfterSecond = listWidgets(app, list);
    first.print("scroll, first pass");
    second.print("scroll, second pass");
    std::printf("list widgets after each pass: %d, %d\n", widgetsAfterFirst, widgetsAfterSecond);

    // The live row at the end of the transcript, fed as the runner feeds it.
    const std::shared_ptr<TurnSession> turn = assistant.core()._ensureTurn(kBenchChat);
    turn->setStreaming(true);
    turn->setActiveTurn(true);
    assistant.notifyListeners();
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    drawFrame(app, list);
    const QString reply = markupbench::generateMixedReply(kReplyUnits);
    const qsizetype delta = (reply.size() + kDeltas - 1) / kDeltas;
    FrameFigures streaming;
    // The controller's part of a frame (the delta and the live display) and
    // the list's part (events, frame callbacks, paint), apart.
    double worstControllerMs = 0;
    double worstListMs = 0;
    int liveRowWidgets = 0;
    for (qsizetype at = 0; at < reply.size(); at += delta) {
        const QString chunk = reply.mid(at, delta);
        const bench::Timed controllerPart = bench::timeOnce([&] {
            turn->appendStreamingChunk(chunk);
            turn->materializeWholeStreamingLegText();
            assistant.streamDisplay()._refreshStreamDisplayCacheForChat(kBenchChat);
        });
        const bench::Timed listPart = bench::timeOnce([&] { drawFrame(app, list); });
        worstControllerMs = std::max(worstControllerMs, controllerPart.cpuMs);
        worstListMs = std::max(worstListMs, listPart.cpuMs);
        streaming.ms.push_back(controllerPart.cpuMs + listPart.cpuMs);
        noteRows(list, streaming);
        if (const QWidget *live = list.rowWidget(AiChatMessageList::kStreamingRowKey))
            liveRowWidgets = std::max(liveRowWidgets, int(live->findChildren<QWidget *>().size()) + 1);
    }
    streaming.print("stream 1 MB / 5,000");
    std::printf("live row widgets (most): %d\n", liveRowWidgets);
    std::printf("longest controller part %.3f ms, longest list part %.3f ms\n", worstControllerMs, worstListMs);

    const double scrollWorst = std::max(first.max(), second.max());
    const int beyond = first.beyondExtent + second.beyondExtent + streaming.beyondExtent;
    const bool grew = widgetsAfterSecond > widgetsAfterFirst;
    const bool ok = scrollWorst <= kFrameBudgetMs && streaming.p99() <= kFrameBudgetMs &&
                    streaming.max() <= kStreamMaxBudgetMs && beyond == 0 && !grew;
    std::printf("longest scroll frame %.3f ms (budget %.0f ms), streaming p99 %.3f ms (budget %.0f ms) and longest "
                "frame %.3f ms (budget %.0f ms), widgets beyond the extent %d, growth on the second pass %s: %s\n",
                scrollWorst, kFrameBudgetMs, streaming.p99(), kFrameBudgetMs, streaming.max(), kStreamMaxBudgetMs,
                beyond, grew ? "yes" : "no", ok ? "within budget" : "OVER BUDGET");
    turn->setStreaming(false);
    turn->setActiveTurn(false);
    assistant.dispose();
    return ok ? 0 : 1;
}
