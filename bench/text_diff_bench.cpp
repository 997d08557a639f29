// Figures of the line diff engine on two 10,000-line files: (a) 100
// scattered changed lines, budget 10 ms; (b) the same lines shuffled, every
// line shared and the edit distance near its maximum, budget 1 s; (c) two
// files with no line in common, budget 1 s; (d) the whole-file diff the
// editor paints (`computeFullEditor`) of the texts of (a). Memory is
// the growth of the process's peak resident size across the runs, which
// stays linear in the input. Beside each of (a) to (c), in turns, GNU
// `diff --minimal` on the same two texts written to files: its processor
// time (start, reads and output included) and its counts of added and
// removed lines, which must equal the engine's. Run a Release build; CI does
// not run it.
#include "app/ai/model/text_diff_helper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>

using namespace orvane;

namespace {

long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Timing {
    double wallMs = 1e18;
    double cpuMs = 1e18;
};

// Best of five, in wall time and in this process's CPU time: on a busy
// machine the CPU time is the figure that compares.
Timing bestOfFive(const std::function<void()> &run)
{
    Timing best;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        const double cpuStart = cpuMs();
        timer.start();
        run();
        best.wallMs = std::min(best.wallMs, timer.nsecsElapsed() / 1e6);
        best.cpuMs = std::min(best.cpuMs, cpuMs() - cpuStart);
    }
    return best;
}

double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// One run of GNU diff on the two texts: its processor time and the lines it
// counts as added (">") and removed ("<"); none when it cannot run.
struct ReferenceRun {
    double cpuMs = 0;
    qint64 additions = 0;
    qint64 deletions = 0;
};

std::optional<ReferenceRun> referenceDiff(const QString &oldFile, const QString &newFile)
{
    QProcess diff;
    const double before = childrenCpuMs();
    diff.start(QStringLiteral("diff"), {QStringLiteral("--minimal"), oldFile, newFile});
    if (!diff.waitForStarted() || !diff.waitForFinished(60000) || diff.exitCode() > 1)
        return std::nullopt;
    ReferenceRun run;
    run.cpuMs = childrenCpuMs() - before;
    const QByteArray out = diff.readAllStandardOutput();
    for (qsizetype at = 0; at < out.size();) {
        qsizetype end = out.indexOf('\n', at);
        if (end < 0)
            end = out.size();
        if (out[at] == '>')
            ++run.additions;
        else if (out[at] == '<')
            ++run.deletions;
        at = end + 1;
    }
    return run;
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // diff counts lines by their breaks: the last line gets one as well.
    file.write(text.toUtf8() + '\n');
}

void report(const char *name, const QString &newText, const QString &oldText, double budgetMs)
{
    const long before = peakResidentKb();
    TextDiffResult result;
    qint64 changes = 0;
    QTemporaryDir dir;
    const QString oldFile = dir.filePath(QStringLiteral("old.txt"));
    const QString newFile = dir.filePath(QStringLiteral("new.txt"));
    writeFile(oldFile, oldText);
    writeFile(newFile, newText);
    // In turns: the engine, then the reference, five times; the best of each.
    Timing diff;
    std::optional<ReferenceRun> reference;
    for (int i = 0; i < 5; ++i) {
        const double cpuStart = cpuMs();
        QElapsedTimer timer;
        timer.start();
        result = TextDiffHelper::compute(newText, oldText, 3, 0);
        diff.wallMs = std::min(diff.wallMs, timer.nsecsElapsed() / 1e6);
        diff.cpuMs = std::min(diff.cpuMs, cpuMs() - cpuStart);
        const std::optional<ReferenceRun> run = referenceDiff(oldFile, newFile);
        if (run && (!reference || run->cpuMs < reference->cpuMs))
            reference = run;
    }
    const Timing count = bestOfFive([&] { changes = TextDiffHelper::changeCount(newText, oldText); });
    const long grown = peakResidentKb() - before;
    if (reference)
        std::printf("%s: diff --minimal %.2f ms CPU, +%lld -%lld; the engine is %.2fx it, counts %s\n", name,
                    reference->cpuMs, static_cast<long long>(reference->additions),
                    static_cast<long long>(reference->deletions), diff.cpuMs / std::max(1e-6, reference->cpuMs),
                    reference->additions == result.additions && reference->deletions == result.deletions
                        ? "equal"
                        : "DIFFER");
    else
        std::printf("%s: diff --minimal did not run\n", name);
    std::printf("%s: compute %.2f ms CPU (%.2f ms wall), changeCount %.2f ms CPU (%.2f ms wall); budget %.0f ms: %s; "
                "+%lld -%lld, %lld hunks, %lld display lines, change count %lld; peak memory grew %ld KiB\n",
                name, diff.cpuMs, diff.wallMs, count.cpuMs, count.wallMs, budgetMs,
                diff.cpuMs <= budgetMs ? "within budget" : "OVER BUDGET",
                static_cast<long long>(result.additions), static_cast<long long>(result.deletions),
                static_cast<long long>(result.hunkCount), static_cast<long long>(result.lines.size()),
                static_cast<long long>(changes), grown);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kLines = 10000;
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        lines.append(QStringLiteral("    final value%1 = compute(%1, \"row %1\");").arg(i));
    const QString oldText = lines.join(QLatin1Char('\n'));
    std::printf("input: two texts of %d lines, %lld UTF-16 units each\n", kLines,
                static_cast<long long>(oldText.size()));

    QStringList scattered = lines;
    std::mt19937 random(20261217);
    for (int k = 0; k < 100; ++k) {
        const int at = static_cast<int>(random() % kLines);
        scattered[at] = QStringLiteral("    // changed line %1").arg(k);
    }
    // "a", "b", "c" or "d" as the first argument runs that case alone (for a
    // profiler).
    const QString only = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    const auto runs = [&only](const char *name) { return only.isEmpty() || only == QLatin1String(name); };
    if (runs("a"))
        report("(a) 100 scattered changed lines", scattered.join(QLatin1Char('\n')), oldText, 10);

    if (runs("d")) {
        const QString newText = scattered.join(QLatin1Char('\n'));
        const long before = peakResidentKb();
        TextDiffResult result;
        const Timing full = bestOfFive([&] { result = TextDiffHelper::computeFullEditor(newText, oldText); });
        std::printf("(d) computeFullEditor of (a): %.2f ms CPU (%.2f ms wall); +%lld -%lld, %lld hunk, %lld display "
                    "lines; peak memory grew %ld KiB\n",
                    full.cpuMs, full.wallMs, static_cast<long long>(result.additions),
                    static_cast<long long>(result.deletions), static_cast<long long>(result.hunkCount),
                    static_cast<long long>(result.lines.size()), peakResidentKb() - before);
    }

    if (runs("b")) {
        QStringList shuffled = lines;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        report("(b) the same lines shuffled", shuffled.join(QLatin1Char('\n')), oldText, 1000);
    }

    if (runs("c")) {
        QStringList other;
        other.reserve(kLines);
        for (int i = 0; i < kLines; ++i)
            other.append(QStringLiteral("    final other%1 = rewrite(%1, \"line %1\");").arg(i));
        report("(c) no line in common", other.join(QLatin1Char('\n')), oldText, 1000);

        // The same shape at four times the lines stays linear: about four
        // times the time, not sixteen.
        const auto noCommonLine = [](int count, const char *pattern) {
            QStringList text;
            text.reserve(count);
            for (int i = 0; i < count; ++i)
                text.append(QString::fromLatin1(pattern).arg(i));
            return text.join(QLatin1Char('\n'));
        };
        const QString oldSmall = noCommonLine(kLines, "    final value%1 = compute(%1, \"row %1\");");
        const QString newSmall = noCommonLine(kLines, "    final other%1 = rewrite(%1, \"line %1\");");
        const QString oldLarge = noCommonLine(4 * kLines, "    final value%1 = compute(%1, \"row %1\");");
        const QString newLarge = noCommonLine(4 * kLines, "    final other%1 = rewrite(%1, \"line %1\");");
        const Timing small = bestOfFive([&] { TextDiffHelper::compute(newSmall, oldSmall, 3, 0); });
        const Timing large = bestOfFive([&] { TextDiffHelper::compute(newLarge, oldLarge, 3, 0); });
        std::printf("(c) at %d and %d lines: compute %.2f and %.2f ms CPU, %.2fx for 4x the input\n", kLines,
                    4 * kLines, small.cpuMs, large.cpuMs, large.cpuMs / std::max(1e-6, small.cpuMs));
    }
    return 0;
}
