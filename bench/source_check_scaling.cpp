// How the in-process source checks grow with their input: each shape is a
// short unit repeated to 16 k and to 64 k UTF-16 units, and a check whose
// work is linear takes about 4 times as long on the larger text. Shapes are
// the ones that used to grow with the square of the text: an issue on every
// unit, closers that match no opener, deep nesting, many attributes. Run a
// release build; CI does not run it. Exits non-zero when a ratio passes 5.
#include "app/ide/find/orvane_source_analyzer.h"
#include "bench/bench_timing.h"

#include <QCoreApplication>
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace orvane;

namespace {

constexpr qsizetype kSmallUnits = 16 * 1024;
constexpr qsizetype kLargeUnits = 64 * 1024;
constexpr double kRatioLimit = 5.0;

QString scalingRepeat(const QString &unit, qsizetype units)
{
    return unit.repeated(std::max<qsizetype>(1, units / unit.size()));
}

struct ScalingShape {
    const char *path;
    const char *name;
    std::function<QString(qsizetype)> text;
};

// Per call, in this thread's processor time: a batch of calls long enough to
// time, best of five batches (the machine is shared).
double scalingPerCallMs(const QString &path, const QString &text, qsizetype &issues)
{
    const OrvaneSourceAnalyzeIsolateArgs args{path, text};
    int calls = 1;
    double best = 1e18;
    for (int batch = 0; batch < 5;) {
        const bench::Timed timed = bench::timeOnce([&] {
            for (int k = 0; k < calls; ++k)
                issues = orvaneSourceAnalyzePureOnIsolate(args).size();
        });
        if (timed.cpuMs < 20 && timed.wallMs < 200 && calls < (1 << 20)) {
            calls *= 2;
            continue;
        }
        best = std::min(best, timed.cpuMs / calls);
        // A text that takes seconds is timed once: it is the figure, not noise.
        batch += timed.cpuMs > 1000 ? 5 : 1;
    }
    return best;
}

QString scalingLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A check that runs over and over would otherwise time the allocator
    // handing its larger blocks back to the system after each call and
    // faulting them in afresh on the next, which one check of one file pays
    // once. Pass --system-allocator to time that too.
    const bool systemAllocator = app.arguments().contains(QStringLiteral("--system-allocator"));
    if (!systemAllocator) {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    }
    const auto repeat = [](const char *unit) {
        return [unit](qsizetype units) { return scalingRepeat(QString::fromLatin1(unit), units); };
    };
    const auto openThenClose = [](const char *opener, const char *closer) {
        return [opener, closer](qsizetype units) {
            const QString open = QString::fromLatin1(opener);
            const QString close = QString::fromLatin1(closer);
            const qsizetype n = units / (open.size() + close.size());
            return open.repeated(n) + close.repeated(n);
        };
    };
    const ScalingShape shapes[] = {
        {"a.dart", "\")\" repeated", repeat(")")},
        {"a.dart", "n \"(\" then n \"]\"", openThenClose("(", "]")},
        {"a.dart", "\"\\\"${\" repeated", repeat("\"${")},
        {"a.css", "\")\" repeated", repeat(")")},
        {"a.css", "n \"(\" then n \"]\"", openThenClose("(", "]")},
        {"a.css", "\"@apply x\\n\" repeated", repeat("@apply x\n")},
        {"a.html", "\"</b>\" repeated", repeat("</b>")},
        {"a.html", "NUL repeated", [](qsizetype units) { return QString(units, QChar(0)); }},
        {"a.html", "n \"<a>\" then n \"</b>\"", openThenClose("<a>", "</b>")},
        {"a.html", "one tag of many attributes",
         [](qsizetype units) {
             QString text = QStringLiteral("<p");
             for (int k = 0; text.size() < units; ++k)
                 text += QStringLiteral(" a%1").arg(k);
             return text + QLatin1Char('>');
         }},
        {"a.json", "\"[\" repeated", repeat("[")},
        {"a.json", "\"[1e999,\" repeated", repeat("[1e999,")},
    };
    std::printf("load average: %s\n", qPrintable(scalingLoad()));
    std::printf("%-6s %-30s %12s %12s %7s %s\n", "check", "shape", "16 k (ms)", "64 k (ms)", "ratio", "issues");
    bool allLinear = true;
    for (const ScalingShape &shape : shapes) {
        const QString path = QString::fromLatin1(shape.path);
        qsizetype smallIssues = 0;
        qsizetype largeIssues = 0;
        const double small = scalingPerCallMs(path, shape.text(kSmallUnits), smallIssues);
        const double large = scalingPerCallMs(path, shape.text(kLargeUnits), largeIssues);
        const double ratio = large / small;
        allLinear = allLinear && ratio <= kRatioLimit;
        std::printf("%-6s %-30s %12.3f %12.3f %7.2f %lld / %lld%s\n", path.section(QLatin1Char('.'), 1).toLatin1().data(),
                    shape.name, small, large, ratio, static_cast<long long>(smallIssues),
                    static_cast<long long>(largeIssues), ratio <= kRatioLimit ? "" : "  OVER");
        std::fflush(stdout);
    }
    std::printf("load average: %s\n", qPrintable(scalingLoad()));
    return allLinear ? 0 : 1;
}
