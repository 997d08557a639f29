// Figures of the embedded document store: a batch of 10,000 documents, then
// ordered queries, paging and a live query over them. Prints one line per
// figure; run it by hand (CI does not).

#include "app/platform/backend/embedded_document_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <ctime>

using namespace orvane;

namespace {

constexpr int kBenchDocuments = 10000;

// Wall time and the process's processor time: on a busy machine the first
// shows the wait for the processor and the disk, the second the work itself.
class BenchTimer {
public:
    BenchTimer() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = cpuMs();
    }
    double wallMs() const { return double(m_wall.nsecsElapsed()) / 1e6; }
    double usedCpuMs() const { return cpuMs() - m_cpu; }

private:
    static double cpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

void benchFigure(const char *store, const char *what, double wallMs, double cpuMs, int rows = -1)
{
    std::printf("%-7s %-54s %8.1f ms wall %8.1f ms cpu", store, what, wallMs, cpuMs);
    if (rows >= 0)
        std::printf("  (%d documents)", rows);
    std::printf("\n");
}

void benchFigure(const char *store, const char *what, const BenchTimer &timer, int rows = -1)
{
    benchFigure(store, what, timer.wallMs(), timer.usedCpuMs(), rows);
}

void benchRun(const char *label, const std::shared_ptr<EmbeddedDocumentStore> &store)
{
    WriteBatch batch;
    for (int i = 0; i < kBenchDocuments; ++i) {
        batch.set(QStringLiteral("Bench/doc%1").arg(i, 5, 10, QLatin1Char('0')),
                  {{"n", i},
                   {"score", (i * 7919) % 10007 / 10.0},
                   {"name", QStringLiteral("name %1").arg((i * 31) % kBenchDocuments)},
                   {"createdAt", QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(1767225600000000LL +
                                                                                           qint64(i) * 1000003))},
                   {"owner", QStringLiteral("user%1").arg(i % 50)},
                   {"tags", QVariantList{QStringLiteral("t%1").arg(i % 7), QStringLiteral("t%1").arg(i % 11)}},
                   {"meta", QVariantMap{{"size", i * 3}, {"kind", i % 2 ? "odd" : "even"}}}});
    }

    BenchTimer timer;
    QCoro::waitFor(store->commit(std::move(batch)));
    const double writeWall = timer.wallMs();
    const double writeCpu = timer.usedCpuMs();
    benchFigure(label, "commit of one batch of 10,000 documents", timer, kBenchDocuments);

    timer.restart();
    QuerySnapshot all = QCoro::waitFor(store->get(Query("Bench").orderBy("score")));
    benchFigure(label, "query ordered by a real field, all documents", timer, all.size());
    benchFigure(label, "batch write + ordered query together", writeWall + timer.wallMs(), writeCpu + timer.usedCpuMs());

    timer.restart();
    QuerySnapshot page = QCoro::waitFor(store->get(Query("Bench").orderBy("createdAt", true).limit(20)));
    benchFigure(label, "query ordered by a timestamp, descending, limit 20", timer, page.size());

    timer.restart();
    QuerySnapshot filtered = QCoro::waitFor(
        store->get(Query("Bench").where("owner", QueryOperator::Equal, "user7").orderBy("createdAt", true).limit(20)));
    benchFigure(label, "== filter + ordering + limit 20", timer, filtered.size());

    timer.restart();
    QuerySnapshot tagged =
        QCoro::waitFor(store->get(Query("Bench").where("tags", QueryOperator::ArrayContains, "t3").orderBy("n")));
    benchFigure(label, "array-contains + ordering", timer, tagged.size());

    timer.restart();
    int pages = 0;
    int seen = 0;
    const Query paged = Query("Bench").orderBy("name").limit(20);
    QuerySnapshot current = QCoro::waitFor(store->get(paged));
    while (!current.isEmpty() && pages < 50) {
        ++pages;
        seen += current.size();
        current = QCoro::waitFor(store->get(paged.startAfterDocument(current.docs.last())));
    }
    benchFigure(label, "50 pages of 20 by a text field (startAfter)", timer, seen);

    timer.restart();
    for (int i = 0; i < 1000; ++i)
        QCoro::waitFor(store->get(QStringLiteral("Bench/doc%1").arg((i * 37) % kBenchDocuments, 5, 10, QLatin1Char('0'))));
    benchFigure(label, "1,000 single-document reads", timer);

    int events = 0;
    Subscription live = store->listenQuery(Query("Bench").orderBy("createdAt", true).limit(20),
                                           [&events](const QuerySnapshot &) { ++events; });
    QCoreApplication::processEvents();
    timer.restart();
    for (int i = 0; i < 200; ++i) {
        QCoro::waitFor(store->update(QStringLiteral("Bench/doc%1").arg(kBenchDocuments - 1 - (i % 20), 5, 10, QLatin1Char('0')),
                                     {{"score", i}}));
    }
    QCoreApplication::processEvents();
    benchFigure(label, "200 single updates with a live limit-20 query", timer, events);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    benchRun("file", EmbeddedDocumentStore::openFile(dir.filePath("bench.sqlite3")));
    benchRun("memory", EmbeddedDocumentStore::openInMemory());
    return 0;
}
