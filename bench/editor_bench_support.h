#pragma once

// Pieces both editor benchmarks share: virtual time for the editor's timers,
// a generated code-like source file, and small measuring helpers.

#include "scrivet/core/editor_clock.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/native/editor_native_lib.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace orvane::bench {

// Virtual time for the editor's timers, so that "a key every 30 ms" costs no
// real waiting.
class BenchClock final : public EditorClock {
public:
    qint64 nowMs() const override { return m_now; }
    EditorTimer singleShot(qint64 ms, const QObject *, std::function<void()> fn) override
    {
        auto state = std::make_shared<EditorTimer::State>();
        const auto key = std::make_pair(m_now + ms, ++m_seq);
        m_timers.emplace(key, std::make_pair(state, std::move(fn)));
        state->cancel = [this, key] { m_timers.erase(key); };
        return EditorTimer(state);
    }
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
            auto node = m_timers.extract(m_timers.begin());
            m_now = node.key().first;
            auto [state, fn] = std::move(node.mapped());
            state->active = false;
            state->cancel = nullptr;
            fn();
        }
        m_now = target;
    }

private:
    qint64 m_now = 0;
    quint64 m_seq = 0;
    std::map<std::pair<qint64, quint64>, std::pair<std::shared_ptr<EditorTimer::State>, std::function<void()>>> m_timers;
};

inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// About 50 bytes a line, code-like, one line in eight with non-ASCII text.
inline void writeSource(const QString &path, qint64 bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    std::mt19937 rng(42);
    const char *shapes[] = {"    final value%u = compute(items[%u], offset + 0x%x);\n",
                            "    if (count%u > %u) { return result%u + previous; }\n",
                            "    // note %u: caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 %u \xF0\x9F\x98\x80 %u done\n",
                            "  }\n",
                            "  void handler%u(Event event%u, Context context%u) {\n",
                            "    list.add(\"item-%u-%u\"); // keeps order %u\n",
                            "\n",
                            "    total += weight%u * %u.5 - adjustment%u;\n"};
    std::string block;
    char line[160];
    qint64 written = 0;
    while (written < bytes) {
        const int n = std::snprintf(line, sizeof line, shapes[rng() % 8], unsigned(rng() % 1000), unsigned(rng() % 100),
                                    unsigned(rng() % 4096));
        block.append(line, size_t(n));
        if (block.size() > (1u << 20)) {
            written += file.write(block.data(), qint64(block.size()));
            block.clear();
        }
    }
    file.write(block.data(), qint64(block.size()));
}

// Paragraphs of words with a heading now and then, about `bytes` long.
inline void writeMarkdown(const QString &path, qint64 bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    std::mt19937 rng(11);
    QByteArray block;
    qint64 written = 0;
    while (written < bytes) {
        if (rng() % 6 == 0)
            block += "## Section " + QByteArray::number(rng() % 1000) + "\n\n";
        const int words = 20 + int(rng() % 160);
        for (int w = 0; w < words; ++w)
            block += "word" + QByteArray::number(rng() % 500) + (w + 1 < words ? " " : "\n");
        block += "\n";
        if (block.size() > (1 << 20)) {
            written += file.write(block);
            block.clear();
        }
    }
    file.write(block);
}

inline QByteArray warmRead(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray sink;
    while (!f.atEnd())
        sink = f.read(1 << 22);
    return sink.left(1);
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One typed key as the platform sends it: an insertion at the caret.
inline TextEditingDelta keyInsertionDelta(ScrivetController &controller, const QString &key)
{
    const ImeEditingValue value = controller.currentTextEditingValue();
    TextEditingDelta delta;
    delta.kind = TextEditingDelta::Kind::Insertion;
    delta.oldText = value.text;
    delta.insertionOffset = value.selection.extentOffset;
    delta.text = key;
    delta.selection = EditorSelection::collapsed(value.selection.extentOffset + key.size());
    return delta;
}

// The editor's host on the bench clock, after-frame work run at once, and
// the text core brought up.
inline void installBenchEditorHost(BenchClock &clock)
{
    ScrivetHost::Hooks hooks;
    hooks.clock = &clock;
    hooks.afterFrame = [](const QObject *, std::function<void()> fn) { fn(); };
    ScrivetHost::install(hooks);
    QCoro::waitFor(EditorNativeLib::instance().init());
}

// One line of frame figures: median and worst (CPU and wall) and how many
// frames went over the 16 ms budget.
inline void printFrameFigures(const char *what, const std::vector<double> &cpu, const std::vector<double> &wall)
{
    const auto worst = std::max_element(cpu.begin(), cpu.end());
    std::printf("%s: %zu frames, median %.3f ms cpu (%.3f wall), max %.3f ms cpu (%.3f wall, frame %lld), "
                "over 16 ms: %lld\n",
                what, cpu.size(), median(cpu), median(wall), *worst, *std::max_element(wall.begin(), wall.end()),
                static_cast<long long>(worst - cpu.begin()),
                static_cast<long long>(std::count_if(cpu.begin(), cpu.end(), [](double ms) { return ms > 16; })));
    std::fflush(stdout);
}

} // namespace orvane::bench
