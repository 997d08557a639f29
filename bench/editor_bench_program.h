#pragma once

// The start both editor render benchmarks share: an offscreen application
// unless a platform is named, the editor's host on virtual time, and the
// generated documents in a temporary folder that goes with the program.

#include "bench/editor_bench_support.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <cstring>

namespace orvane::bench {

class EditorBenchProgram {
public:
    EditorBenchProgram(int &argc, char **argv) : m_argc(offscreenByDefault(argc)), m_argv(argv), m_app(argc, argv)
    {
        installBenchEditorHost(m_clock);
    }

    BenchClock &clock() { return m_clock; }
    // Whether the first argument is `option` (the profiling switches).
    bool firstArgumentIs(const char *option) const { return m_argc > 1 && std::strcmp(m_argv[1], option) == 0; }
    // 10 MB of paragraphs with headings.
    QString markdownFile() const
    {
        const QString path = m_dir.filePath(QStringLiteral("notes.md"));
        writeMarkdown(path, 10LL << 20);
        return path;
    }
    // 100 MB of code-like lines.
    QString sourceFile() const
    {
        const QString path = m_dir.filePath(QStringLiteral("big.dart"));
        writeSource(path, 100LL << 20);
        return path;
    }
    // The typing figures' document: 100,000 short statements.
    static QString typingDocument()
    {
        QStringList lines;
        lines.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            lines << QStringLiteral("    final value%1 = compute(items[%1], offset);").arg(i);
        return lines.join(QLatin1Char('\n'));
    }

private:
    // Runs before the application exists, which reads the platform once.
    static int &offscreenByDefault(int &argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    int m_argc;
    char **m_argv;
    QApplication m_app;
    BenchClock m_clock;
    QTemporaryDir m_dir;
};

} // namespace orvane::bench
