// The design critic's Flutter rule set on 1 MB and 2 MB of Dart: widget
// trees full of "children: [" lists, most holding one or two Cards and a
// few holding Cards spread just past the 800-character reach, so the
// three-card scan walks every list and never stops early, with a home view
// so that it runs at all. A rule set whose cost follows its input prints a
// ratio of about 2, the reference printed beside it. Best of three, this
// thread's CPU time (wall time beside it). Run a Release build; CI does not
// run it.
#include "app/design/ai_design_craft_helper.h"
#include "bench/bench_timing.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace orvane;
using namespace orvane::bench;

namespace {

QString dartOf(qsizetype size)
{
    const QString filler(820, QLatin1Char(' '));
    QString dart = QStringLiteral("class HomeView extends StatelessWidget {\n");
    dart.reserve(size + 4096);
    int n = 0;
    while (dart.size() < size) {
        dart += QStringLiteral("  Widget row%1() => Column(children: [Card(child: Text('a%1')), Text('b'), "
                               "Card(child: Text('c'))]);\n")
                    .arg(n);
        if (n % 8 == 0)
            dart += QStringLiteral("  Widget far%1() => Row(children: [Card(child: Text('x')),") .arg(n) + filler +
                    QStringLiteral("Card(child: Text('y')),") + filler + QStringLiteral("Card(child: Text('z'))]);\n");
        ++n;
    }
    return dart + QStringLiteral("}\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An empty project folder: the rules that look at files on disk find none.
    QTemporaryDir root;
    const QString small = dartOf(1 << 20);
    const QString large = dartOf(2 << 20);
    qsizetype findings = 0;
    const auto review = [&](const QString &dart) {
        return [&findings, &root, dart] {
            const QString combined = QStringLiteral("\n\n") + dart;
            findings = AiDesignCraftHelper::reviewFlutter(combined, dart, root.path(), QStringLiteral("flutter_app"),
                                                          QStringLiteral("lib/main.dart"))
                           .size();
        };
    };
    const Timed one = bestOfThree(review(small));
    const Timed two = bestOfThree(review(large));
    std::printf("reviewFlutter, Dart with many children lists   1 MB %8.1f ms cpu (%8.1f wall)   2 MB %8.1f ms cpu "
                "(%8.1f wall)   ratio %.2f (reference 2)   findings %lld, three-card row %s\n",
                one.cpuMs, one.wallMs, two.cpuMs, two.wallMs, two.cpuMs / std::max(one.cpuMs, 1e-3),
                static_cast<long long>(findings), AiDesignCraftHelper::hasThreeCardRow(large) ? "found" : "none");
    return 0;
}
