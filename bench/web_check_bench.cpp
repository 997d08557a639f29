// Figures of the web project check on a generated static site of 60 files
// (HTML, CSS and scripts with imports, listeners, canvases and a scroll
// division in every script) and of reading compile error places out of a
// build log whose only project place comes last. Each runs at 1 MB and at 4 MB: a check whose cost follows its
// input prints a ratio of about 4, which is the reference printed beside it.
// The design critic and the editor's syntax check are stand-ins that find
// nothing, so the figure is the check's own listing, reading and matching.
// Best of three, this thread's CPU time (wall time beside it). Run a Release
// build; CI does not run it.
#include "app/core/app_container.h"
#include "app/toolchain/design_critic.h"
#include "app/toolchain/hosted_preview_error_helper.h"
#include "app/toolchain/toolchain_ide_port.h"
#include "app/toolchain/web_project_check_helper.h"
#include "bench/bench_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace orvane;
using namespace orvane::bench;

namespace {

class QuietIde : public ToolchainIdePort {
public:
    std::optional<ToolchainOpenProject> openProject() override { return std::nullopt; }
    std::optional<QString> ideProjectRoot() override { return std::nullopt; }
    QStringList unsavedPaths() override { return {}; }
    bool hasPendingDiskSaves() override { return false; }
    void setWrittenFileHook(std::function<void(const QString &)>) override {}
    QCoro::Task<void> stopDebug() override { co_return; }
    QCoro::Task<QList<CodeIssue>> analyzeSource(QString, QString) override { co_return QList<CodeIssue>{}; }
};

class QuietCritic : public DesignCritic {
public:
    QList<DesignCraftFinding> reviewProject(const QMap<QString, QString> &, const QString &, const QString &) override
    {
        return {};
    }
    QString collectSourcesText(const QMap<QString, QString> &, const QString &, const QString &) override { return {}; }
};

QString repeatedTo(const QString &unit, qsizetype size)
{
    QString text;
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    return text;
}

void writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

// 20 pages, 20 style sheets and 20 scripts sharing `bytes` between them.
void writeSite(const QString &root, qsizetype bytes)
{
    const qsizetype each = bytes / 60;
    writeFile(root + "/index.html", repeatedTo("<section><canvas id=\"c\"></canvas><p>Text</p></section>\n", each));
    for (int i = 1; i < 20; ++i)
        writeFile(root + QStringLiteral("/pages/p%1.html").arg(i),
                  repeatedTo("<div class=\"card\"><script type=\"importmap\">{\"imports\":{}}</script></div>\n", each));
    for (int i = 0; i < 20; ++i)
        writeFile(root + QStringLiteral("/src/styles/s%1.css").arg(i),
                  repeatedTo(".hero { max-width: 100vw; color: red; }\n", each));
    for (int i = 0; i < 20; ++i)
        writeFile(root + QStringLiteral("/src/m%1.js").arg(i),
                  repeatedTo("import { a } from './m0.js';\nwindow.removeEventListener('x', this.f.bind(this));\n"
                             "const p = window.scrollY / maxScroll;\ndocument.querySelector('#x').focus();\n",
                             each));
}

QString buildLog(qsizetype bytes)
{
    QString log;
    int n = 0;
    while (log.size() < bytes) {
        log += QStringLiteral("[  +12 ms] Compiling lib/main.dart for the Web... step %1 of many\n").arg(n);
        log += QStringLiteral("/root/.pub-cache/hosted/pub.dev/a-1.0.0/lib/src/a/b/c/d/e.dart:%1:2: Error: old\n").arg(n);
        ++n;
    }
    // One place of the project's own, at the very end: every line is read.
    return log + QStringLiteral("lib/src/f.dart:3:4: Error: Undefined name 'x'.\n");
}

void printPair(const char *name, const Timed &small, const Timed &large, qsizetype found)
{
    std::printf("%-34s 1 MB %8.1f ms cpu (%8.1f wall)   4 MB %8.1f ms cpu (%8.1f wall)   ratio %.2f (reference 4)   "
                "findings %lld\n",
                name, small.cpuMs, small.wallMs, large.cpuMs, large.wallMs, large.cpuMs / std::max(small.cpuMs, 1e-3),
                static_cast<long long>(found));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    appContainer().registerPort<ToolchainIdePort>(std::make_shared<QuietIde>());
    appContainer().registerPort<DesignCritic>(std::make_shared<QuietCritic>());

    QTemporaryDir small;
    QTemporaryDir large;
    writeSite(small.path(), 1 << 20);
    writeSite(large.path(), 4 << 20);
    qsizetype findings = 0;
    auto check = [&findings](const QString &root) {
        return [&findings, root] {
            findings = QCoro::waitFor(WebProjectCheckHelper::checkProjectOnCurrentIsolate(std::nullopt, root)).size();
        };
    };
    const Timed siteSmall = bestOfThree(check(small.path()));
    const Timed siteLarge = bestOfThree(check(large.path()));
    printPair("web check, 60-file site", siteSmall, siteLarge, findings);

    const QString smallLog = buildLog(1 << 20);
    const QString largeLog = buildLog(4 << 20);
    qsizetype places = 0;
    const Timed logSmall = bestOfThree([&] { places = HostedPreviewErrorHelper::parseLocations(smallLog).size(); });
    const Timed logLarge = bestOfThree([&] { places = HostedPreviewErrorHelper::parseLocations(largeLog).size(); });
    printPair("compile error places, build log", logSmall, logLarge, places);
    return 0;
}
