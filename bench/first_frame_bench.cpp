// Time from the start of the program to its first painted frame, next to the
// same time of a bare Qt window started the same way, so the ratio shows.
// Both programs read their own clocks (at the top of main() and in the first
// paint) and print them when ORVANE_FIRST_FRAME_REPORT is set; this program
// only starts them, reads that line and ends them at once. Every start gets
// fresh data, configuration, cache and state folders, so no run inherits
// what an earlier one wrote. The platform is QT_QPA_PLATFORM (offscreen when
// unset; under Xvfb, run with QT_QPA_PLATFORM=xcb). Run it by hand (CI does
// not); a Release or RelWithDebInfo build gives the figures that matter.

#include "app/core/first_frame_report.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include <signal.h>
#include <unistd.h>

using namespace orvane;

namespace {

// Starts the program and the bare window in turn, each time as a fresh process whose standard
// output is read until a first-frame line parses, after which its process group is killed. Each
// start gives either a FrameRun or a failure text. The first round only warms up; later ones are
// gathered in one list per program, and each row of the final table picks one figure from both
// lists and reduces it to minimum, median and maximum. The lists can differ in length, since a
// failed start is reported and left out.
constexpr int kDefaultRuns = 11;
// Long enough for a machine busy with builds; the first frame comes well
// before anything the program does on the network.
constexpr int kRunTimeoutMs = 60000;

// The launch time taken here is subtracted from a time reported by another process. That works
// because CLOCK_MONOTONIC is one clock for the whole machine and is not moved when the wall time
// is set.
long long benchMonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// One start, in milliseconds. The /proc figures are absent where the
// program could not read its start time.
struct FrameRun {
    double mainToFrame = 0;
    double launchToFrame = 0;
    // Optional rather than zero, so a missing figure cannot pass for a very fast one and pull the
    // median down.
    std::optional<double> startToFrame;
    std::optional<double> startToMain;
};

// Returns nothing for a line without the prefix, which lets the caller skip other output of the
// program. The rest is read as key=value pairs parted by spaces, in any order; unknown keys do no
// harm, but the main-to-frame and frame-clock values must both be there.
std::optional<FrameRun> parseFrameLine(const QByteArray &line, long long launchedNs)
{
    const QByteArray prefix(FirstFrameReport::kLinePrefix.data(), int(FirstFrameReport::kLinePrefix.size()));
    if (!line.startsWith(prefix))
        return std::nullopt;
    QHash<QByteArray, long long> values;
    for (const QByteArray &pair : line.mid(prefix.size()).trimmed().split(' ')) {
        const int eq = pair.indexOf('=');
        bool ok = false;
        // Requiring eq > 0 drops a token with no "=" or with an empty key, and ok drops a value
        // that is not a whole number: "a=12" is kept, while "abc", "=5" and "a=x" are not.
        const long long value = eq > 0 ? pair.mid(eq + 1).toLongLong(&ok) : 0;
        if (ok)
            values.insert(pair.left(eq), value);
    }
    // The default of -1 marks a missing key, so zero remains a valid measurement.
    const long long mainUs = values.value("main_to_frame_us", -1);
    const long long frameNs = values.value("frame_monotonic_ns", -1);
    if (mainUs < 0 || frameNs < 0)
        return std::nullopt;
    FrameRun run;
    run.mainToFrame = double(mainUs) / 1e3;
    // Nanoseconds on the shared clock: launched at 5,000,000,000 and painted at 5,180,000,000
    // gives 180.0 ms.
    run.launchToFrame = double(frameNs - launchedNs) / 1e6;
    if (const long long us = values.value("start_to_frame_us", -1); us >= 0)
        run.startToFrame = double(us) / 1e3;
    if (const long long us = values.value("start_to_main_us", -1); us >= 0)
        run.startToMain = double(us) / 1e3;
    return run;
}

// Keeps the last 600 bytes, where the reason for a failure is most likely to stand. An unreadable
// file gives an empty string, and the caller then adds nothing to its message.
QString benchStderrTail(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll().trimmed();
    return QString::fromUtf8(text.right(600));
}

// Fills in failure exactly when it returns nothing. The temporary folders are declared before the
// process, so they are removed only after the process object is gone.
std::optional<FrameRun> startOnce(const QString &program, QString &failure)
{
    QTemporaryDir folders;
    if (!folders.isValid()) {
        failure = QStringLiteral("no temporary folder: ") + folders.errorString();
        return std::nullopt;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = folders.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(name), path);
    }
    env.insert(QString::fromLatin1(FirstFrameReport::kVariable), QStringLiteral("1"));

    QProcess process;
    process.setProcessEnvironment(env);
    // A file needs no draining while the loop below reads standard output, and it can still be
    // read once the process has ended.
    process.setStandardErrorFile(folders.filePath(QStringLiteral("stderr.txt")));
    // A process group of its own, so that ending the run also ends whatever
    // the program started on its way up.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    const long long launchedNs = benchMonotonicNs();
    process.start(program, QStringList());
    if (!process.waitForStarted(kRunTimeoutMs)) {
        failure = QStringLiteral("did not start: ") + process.errorString();
        return std::nullopt;
    }
    // setpgid(0, 0) makes the child the leader of a group whose id is its own pid, so this number,
    // negated, addresses the whole group below. It is kept here because processId() returns 0 once
    // the process has ended.
    const qint64 pid = process.processId();

    std::optional<FrameRun> run;
    QElapsedTimer waited;
    waited.start();
    // Buffered lines are taken before the state is looked at, so a line printed just before the
    // program exits still counts.
    while (!run) {
        if (process.canReadLine()) {
            run = parseFrameLine(process.readLine(), launchedNs);
            continue;
        }
        // One deadline covers the whole wait; output that is not the expected line does not extend
        // it.
        const qint64 left = kRunTimeoutMs - waited.elapsed();
        if (process.state() == QProcess::NotRunning || left <= 0)
            break;
        process.waitForReadyRead(int(left));
    }

    // Reached both after a good line, since the program would otherwise keep running, and at the
    // timeout. Waiting afterwards lets QProcess take in the exit, which the state and exit status
    // checks below depend on.
    if (process.state() != QProcess::NotRunning) {
        ::kill(-pid, SIGKILL);
        process.waitForFinished(kRunTimeoutMs);
    }
    if (!run) {
        // A run killed at the timeout has no normal exit status, so it gets the second text; one
        // that quit normally before the deadline gets the first, with its exit code.
        failure = process.exitStatus() == QProcess::NormalExit && process.state() == QProcess::NotRunning &&
                          waited.elapsed() < kRunTimeoutMs
                      ? QStringLiteral("ended (code %1) without a first-frame line").arg(process.exitCode())
                      : QStringLiteral("no first-frame line within %1 s").arg(kRunTimeoutMs / 1000);
        // Has to be read before returning, because the file goes away with the temporary folders.
        const QString tail = benchStderrTail(folders.filePath(QStringLiteral("stderr.txt")));
        if (!tail.isEmpty())
            failure += QStringLiteral("; its last error output:\n") + tail;
    }
    return run;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

// Sorts its own copy. An odd count gives the middle value, an even one the mean of the middle two:
// 10, 20, 30 and 40 give 25. No values give no spread, which is printed as n/a.
std::optional<Spread> spreadOf(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return Spread{values.front(), median, values.back()};
}

// The figure of every run, or nothing when a run lacks it.
template <typename Pick>
std::vector<double> figureOfRuns(const std::vector<FrameRun> &runs, Pick pick)
{
    std::vector<double> out;
    for (const FrameRun &run : runs) {
        const std::optional<double> value = pick(run);
        // One run without the figure drops it for that program altogether, so a median never rests
        // on fewer runs than the other rows of its column.
        if (!value)
            return {};
        out.push_back(*value);
    }
    return out;
}

// The n/a fields are as wide as the numbers, so the columns after them stay in line.
void printSpread(const std::optional<Spread> &spread)
{
    if (spread)
        std::printf("  %8.1f %8.1f %8.1f", spread->min, spread->median, spread->max);
    else
        std::printf("  %8s %8s %8s", "n/a", "n/a", "n/a");
}

// The ratio is printed only when both sides have the figure and the bare median is above zero,
// which rules out a division by zero. Medians of 300 ms and 120 ms print as 2.5x.
template <typename Pick>
void printFigure(const char *what, const std::vector<FrameRun> &program, const std::vector<FrameRun> &bare, Pick pick)
{
    const auto ofProgram = spreadOf(figureOfRuns(program, pick));
    const auto ofBare = spreadOf(figureOfRuns(bare, pick));
    std::printf("%-32s", what);
    printSpread(ofProgram);
    printSpread(ofBare);
    if (ofProgram && ofBare && ofBare->median > 0)
        std::printf("  %6.1fx", ofProgram->median / ofBare->median);
    std::printf("\n");
}

// The first three fields are the load over 1, 5 and 15 minutes. Printed before and after the runs,
// they show whether the machine was busy enough to blur the figures.
QByteArray benchLoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("unknown");
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

void printRun(const char *who, int index, const FrameRun &run)
{
    std::printf("  run %2d %-14s main->frame %7.1f ms   start->frame %7s ms   launch->frame %7.1f ms\n", index, who,
                run.mainToFrame,
                run.startToFrame ? QByteArray::number(*run.startToFrame, 'f', 1).constData() : "n/a",
                run.launchToFrame);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Time to the first painted frame, program and bare Qt window."));
    parser.addHelpOption();
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Counted starts of each program."),
                                  QStringLiteral("n"), QString::number(kDefaultRuns));
    QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("The program to measure."),
                                     QStringLiteral("path"), QStringLiteral(ORVANE_FIRST_FRAME_PROGRAM));
    QCommandLineOption bareOption(QStringLiteral("bare"), QStringLiteral("The bare window to compare with."),
                                  QStringLiteral("path"), QStringLiteral(ORVANE_FIRST_FRAME_BARE_WINDOW));
    parser.addOptions({runsOption, programOption, bareOption});
    parser.process(app);
    // toInt() gives 0 for text that is not a number, so "--runs abc" means one counted start, not
    // the default.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString program = parser.value(programOption);
    const QString bare = parser.value(bareOption);
    // Set in this process's own environment, which startOnce copies for each child, so it must
    // come before the first start.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    std::printf("First frame: %s against a bare Qt window, %d starts each after one warm-up start each "
                "(not counted), taken in turns; QT_QPA_PLATFORM=%s\n",
                qPrintable(QFileInfo(program).fileName()), runs, qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("load average before: %s\n", benchLoadAverage().constData());
    std::fflush(stdout);

    std::vector<FrameRun> ofProgram;
    std::vector<FrameRun> ofBare;
    int failures = 0;
    // Counts from 0 to runs inclusive: round 0 is the warm-up, so 11 runs mean 12 starts of each
    // program.
    for (int i = 0; i <= runs; ++i) {
        // The two programs alternate within each round, so a drift in load touches both. The tuple
        // carries a pointer to the list, so the push below reaches the real one.
        for (const auto &[who, path, into] : {std::tuple{"program", program, &ofProgram},
                                               std::tuple{"bare window", bare, &ofBare}}) {
            QString failure;
            const std::optional<FrameRun> run = startOnce(path, failure);
            if (!run) {
                ++failures;
                std::printf("  run %2d %-14s failed: %s\n", i, who, qPrintable(failure));
            } else if (i == 0) {
                std::printf("  warm-up %-11s main->frame %7.1f ms (not counted)\n", who, run->mainToFrame);
            } else {
                printRun(who, i, *run);
                into->push_back(*run);
            }
            std::fflush(stdout);
        }
    }
    std::printf("load average after: %s\n\n", benchLoadAverage().constData());

    // The widths follow the rows: three fields of 8 with a space between each take 26, and the
    // ratio with its "x" takes 7.
    std::printf("%-32s  %26s  %26s  %7s\n", "milliseconds", "program: min median max", "bare window: min median max",
                "ratio");
    printFigure("main() -> first paint", ofProgram, ofBare, [](const FrameRun &r) {
        return std::optional<double>(r.mainToFrame);
    });
    printFigure("process start -> first paint", ofProgram, ofBare, [](const FrameRun &r) { return r.startToFrame; });
    printFigure("process start -> main()", ofProgram, ofBare, [](const FrameRun &r) { return r.startToMain; });
    printFigure("launch by this bench -> paint", ofProgram, ofBare, [](const FrameRun &r) {
        return std::optional<double>(r.launchToFrame);
    });
    // With 100 ticks a second a tick is 10 ms: a start at 4.567 s is recorded as 4.56 s, which
    // adds 7 ms to the figure.
    std::printf("\nprocess start: the kernel's start time of the process (/proc/self/stat), in clock ticks of "
                "%.0f ms, read down, so these figures run up to one tick long.\n"
                "launch: this bench's clock read just before it started the process (fork and exec included).\n"
                "ratio: of the medians.\n",
                1000.0 / double(sysconf(_SC_CLK_TCK)));
    if (failures)
        std::printf("%d start(s) failed, see above.\n", failures);
    // Failed starts alone do not fail the bench; it returns 1 only when one of the programs has no
    // counted run at all.
    return ofProgram.empty() || ofBare.empty() ? 1 : 0;
}
