// The streaming refresh of a 1 MB reply, as the assistant controller drives
// it: 2,000-character chunks appended to the turn session, the turn runner's
// materialisation of the whole leg on every chunk, the refresh
// decision on each, the cheap updates (live tip, process-log patch) on the
// UI loop, full parses on a worker merged back with the seal merge, and the
// display fingerprint. Prints the longest step that ran on the UI loop
// against half a frame (8 ms). Run a Release build; CI does not run it.
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/ai/markup/ai_stream_display_parse.h"
#include "app/ai/markup/ai_stream_display_refresh_decision.h"
#include "app/ai/sessions/turn_session.h"
#include "bench/markup_reply_generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <map>

using namespace orvane;

namespace {

constexpr qsizetype kChunk = 2000;
// Virtual time between two chunks, and the least time between full parses.
constexpr qint64 kTickMs = 50;
constexpr qint64 kFullParseIntervalMs = 1500;
constexpr double kBudgetMs = 8.0;

struct StepFigures {
    int count = 0;
    double totalMs = 0;
    double longestMs = 0;

    void add(double ms)
    {
        ++count;
        totalMs += ms;
        longestMs = std::max(longestMs, ms);
    }
};

const char *kindName(AiStreamDisplayRefreshKind kind)
{
    switch (kind) {
    case AiStreamDisplayRefreshKind::noop:
        return "noop";
    case AiStreamDisplayRefreshKind::liveTip:
        return "liveTip";
    case AiStreamDisplayRefreshKind::processLogPatch:
        return "processLogPatch";
    case AiStreamDisplayRefreshKind::deferFullParse:
        return "deferFullParse";
    case AiStreamDisplayRefreshKind::fullParse:
        return "fullParse";
    }
    return "?";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString reply = markupbench::generateMixedReply(1 << 20);
    std::printf("reply: %lld UTF-16 units in %lld-unit chunks\n", static_cast<long long>(reply.size()),
                static_cast<long long>(kChunk));

    TurnSession session(QStringLiteral("bench"));
    session.setStreaming(true);
    std::map<std::string, StepFigures> figures;
    std::map<std::string, int> decisions;
    double workerMs = 0;
    qint64 now = 0;
    qint64 lastFullParseAt = 0;
    const auto timed = [&figures](const char *name, const auto &run) {
        QElapsedTimer timer;
        timer.start();
        run();
        figures[name].add(timer.nsecsElapsed() / 1e6);
    };

    for (qsizetype at = 0; at < reply.size(); at += kChunk) {
        now += kTickMs;
        const QString chunk = reply.mid(at, kChunk);
        timed("appendStreamingChunk", [&] { session.appendStreamingChunk(chunk); });
        // The turn runner's own step, which has no size limit.
        timed("materialize (runner)", [&] { session.materializeWholeStreamingLegText(); });
        const QString &text = session.record().currentStreamText;
        AiStreamDisplayRefreshKind kind = AiStreamDisplayRefreshKind::noop;
        timed("decide", [&] {
            kind = AiStreamDisplayRefreshDecision::decide(text, kFullParseIntervalMs, session.streamDisplay().has_value(),
                                                          session.lastStreamDisplayParsedText(), now - lastFullParseAt);
        });
        ++decisions[kindName(kind)];
        switch (kind) {
        case AiStreamDisplayRefreshKind::noop:
            break;
        case AiStreamDisplayRefreshKind::liveTip:
        case AiStreamDisplayRefreshKind::deferFullParse:
            timed("applyLiveTip", [&] {
                session.replaceStreamDisplay(AiStreamDisplayFastPath::applyLiveTip(*session.streamDisplay(), text));
                session.noteStreamDisplayParsed(text);
            });
            break;
        case AiStreamDisplayRefreshKind::processLogPatch:
            timed("mergeProcessLogUpdate", [&] {
                AiFileDiffCache cache = session.record().streamFileDiffCache;
                session.replaceStreamDisplay(AiStreamDisplayFastPath::mergeProcessLogUpdate(
                    *session.streamDisplay(), text, {}, {}, std::nullopt, &cache));
                session.keepStreamFileDiffCache(std::move(cache));
                session.noteStreamDisplayParsed(text);
            });
            break;
        case AiStreamDisplayRefreshKind::fullParse: {
            // The parse itself runs on a worker; only its merge counts on
            // the UI loop.
            AiStreamDisplayParseRequest request = AiStreamDisplayParseSequencer::streamingRequest(
                session, std::nullopt, session.record().streamFileDiffCache);
            QElapsedTimer worker;
            worker.start();
            QFuture<AiStreamDisplayParseResult> future = QtConcurrent::run(
                [request] { return parseAiChatDisplayForStream(request); });
            future.waitForFinished();
            workerMs += worker.nsecsElapsed() / 1e6;
            const AiStreamDisplayParseResult result = future.result();
            timed("mergeDisplay", [&] { AiStreamDisplayParseSequencer::accept(session, result, request.content); });
            lastFullParseAt = now;
            break;
        }
        }
        if (session.streamDisplay()) {
            timed("fingerprint", [&] {
                session.noteStreamDisplayFingerprint(AiStreamDisplayFastPath::fingerprint(*session.streamDisplay()));
            });
        }
    }

    std::printf("\ndecisions:");
    for (const auto &[name, count] : decisions)
        std::printf(" %s=%d", name.c_str(), count);
    std::printf("\n\n%-24s %6s %10s %10s\n", "UI-loop step", "runs", "mean ms", "max ms");
    double longest = 0;
    std::string longestName;
    for (const auto &[name, f] : figures) {
        std::printf("%-24s %6d %10.3f %10.3f\n", name.c_str(), f.count, f.totalMs / std::max(1, f.count), f.longestMs);
        if (f.longestMs > longest) {
            longest = f.longestMs;
            longestName = name;
        }
    }
    std::printf("\nfull parses on workers: %.1f ms in all\n", workerMs);
    std::printf("longest UI-loop step: %s %.3f ms (budget %.1f ms): %s\n", longestName.c_str(), longest, kBudgetMs,
                longest <= kBudgetMs ? "within budget" : "OVER BUDGET");
    return longest <= kBudgetMs ? 0 : 1;
}
