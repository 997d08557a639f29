// Project search over the workspace cache beside grep over the same texts on
// disk. Run by people, not CI: it writes ~170 MB to a temporary folder.

#include "app/ide/find/find_in_files_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace orvane;

namespace {

// Builds the same 20,000 generated texts in the workspace cache and in a temporary folder, then
// times the project search against a grep process over them. One literal is planted in every
// hundredth text and the other in none, so both a search with hits and a full scan without any are
// measured. For each literal a discarded first pass is followed by nine rounds of grep and search
// in turn, and the medians are compared. The exit code is 0 when both ratios stay within 1.5, 2
// when one does not, and 1 when the folder or a file cannot be made.
constexpr int findBenchFileCount = 20000;
constexpr int findBenchRounds = 9;
const QString findBenchPresent = QStringLiteral("orvaneNeedleToken58");
const QString findBenchAbsent = QStringLiteral("orvaneMissingToken58");

// The engine is the caller's and is shared by all texts, so one more or one fewer draw here
// changes every text generated after it.
QString findBenchText(std::mt19937 &random, int index, bool withLiteral)
{
    // The remainder runs from 0 to 15360, so the target is 1024 to 16384 characters. The loop
    // passes it by less than one generated line, and the 128 spare characters hold that and the
    // planted line.
    const int target = 1024 + int(random() % (16 * 1024 - 1024 + 1));
    QString text;
    text.reserve(target + 128);
    int line = 0;
    while (text.size() < target) {
        switch (random() % 5) {
        case 0: text += QStringLiteral("function handler%1_%2(request, response) {\n").arg(index).arg(line); break;
        case 1: text += QStringLiteral("    const value%1 = compute(items[%2], options);\n").arg(line).arg(random() % 97); break;
        case 2: text += QStringLiteral("    // keep the order: the caller relies on it (%1)\n").arg(random() % 1000); break;
        case 3: text += QStringLiteral("    if (value%1 > limit) return response.send(value%1);\n").arg(line); break;
        default: text += QStringLiteral("}\n\n"); break;
        }
        ++line;
    }
    if (withLiteral) {
        // Anywhere in the file, so the scan's cost does not favour either side.
        qsizetype at = qsizetype(random() % quint32(text.size()));
        // Moving on to the next newline keeps existing lines whole: in "ab\ncd\n" a draw of 1
        // finds the newline at 2, and the new line goes in at 3.
        at = text.indexOf(QLatin1Char('\n'), at);
        if (at < 0)
            at = text.size() - 1;
        text.insert(at + 1, QStringLiteral("    register(%1);\n").arg(findBenchPresent));
    }
    return text;
}

// Takes a copy so that sorting leaves the caller's order alone. The list must not be empty; of
// nine values it returns the fifth smallest.
double findBenchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The time includes starting the process and collecting its output. With -m 1 grep prints one line
// per matching file, so counting newlines counts files; the count is made after the clock is read.
double findBenchGrepMs(const QString &literal, const QString &folder, int *hitCount)
{
    QProcess grep;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    grep.setProcessEnvironment(env);
    QElapsedTimer wall;
    wall.start();
    grep.start(QStringLiteral("grep"), {QStringLiteral("-rF"), QStringLiteral("-m"), QStringLiteral("1"),
                                        QStringLiteral("--"), literal, folder});
    grep.waitForFinished(-1);
    const QByteArray out = grep.readAllStandardOutput();
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    if (hitCount)
        *hitCount = int(out.count('\n'));
    return ms;
}

// Times the task from its creation until waitFor has run the event loop to its result, the
// counterpart of the whole grep process.
double findBenchSearchMs(const QString &literal, int *hitCount)
{
    QElapsedTimer wall;
    wall.start();
    QCoro::Task<QList<FindInFilesMatchModel>> task = FindInFilesHelper::search(QStringLiteral("/bench"), literal);
    const QList<FindInFilesMatchModel> hits = QCoro::waitFor(std::move(task));
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    if (hitCount)
        *hitCount = int(hits.size());
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    // A fixed seed gives the same texts on each run, so figures from different runs are
    // comparable.
    std::mt19937 random(58);
    qint64 totalBytes = 0;
    int seeded = 0;
    for (int i = 0; i < findBenchFileCount; ++i) {
        // Picks files 37, 137 and so on up to 19937, 200 in all, the count to expect beside
        // "present".
        const bool withLiteral = i % 100 == 37;
        seeded += withLiteral ? 1 : 0;
        const QString path = QStringLiteral("src/m%1/file%2.js").arg(i % 64).arg(i);
        const QString text = findBenchText(random, i, withLiteral);
        CloudWorkspaceFileCache::putFile(text, path, QStringLiteral("bench"));
        const QString onDisk = folder.filePath(path);
        QDir().mkpath(QFileInfo(onDisk).absolutePath());
        QFile file(onDisk);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(onDisk));
            return 1;
        }
        const QByteArray bytes = text.toUtf8();
        file.write(bytes);
        totalBytes += bytes.size();
    }
    std::printf("%d texts, %.1f MB, literal in %d\n", findBenchFileCount, double(totalBytes) / 1e6, seeded);

    const struct {
        const char *name;
        QString literal;
    } queries[] = {{"present", findBenchPresent}, {"absent", findBenchAbsent}};

    bool withinBudget = true;
    for (const auto &query : queries) {
        int searchHits = 0;
        int grepHits = 0;
        // Warm: the page cache for grep, the worker pool for the search.
        findBenchGrepMs(query.literal, folder.path(), &grepHits);
        findBenchSearchMs(query.literal, &searchHits);
        std::vector<double> grepMs;
        std::vector<double> searchMs;
        // Taking turns lets a change in the machine's load fall on both sides rather than on one.
        for (int round = 0; round < findBenchRounds; ++round) {
            grepMs.push_back(findBenchGrepMs(query.literal, folder.path(), nullptr));
            searchMs.push_back(findBenchSearchMs(query.literal, nullptr));
        }
        const double grepMedian = findBenchMedian(grepMs);
        const double searchMedian = findBenchMedian(searchMs);
        const double ratio = searchMedian / grepMedian;
        // Once one query is over budget the result stays false: 120 ms against 100 ms is 1.2 and
        // passes, 160 ms is 1.6 and fails.
        withinBudget = withinBudget && ratio <= 1.5;
        std::printf("%-8s search %7.1f ms (%d hits)   grep -rF -m 1 %7.1f ms (%d hits)   ratio %.2f\n", query.name,
                    searchMedian, searchHits, grepMedian, grepHits, ratio);
    }
    std::printf("medians of %d wall-clock rounds; budget 1.5 x grep: %s\n", findBenchRounds,
                withinBudget ? "met" : "NOT met");
    CloudWorkspaceFileCache::clear();
    return withinBudget ? 0 : 2;
}
