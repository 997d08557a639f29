// Figures of credential masking over 1 MB and 4 MB of text of each kind it
// meets: a gateway error body (JSON with JSON inside its strings and a
// credential every few hundred characters), log lines of addresses, headers
// and flags, and text built to make a backtracking matcher retry (dotted
// names, backslash runs, scheme-like runs, names with no separator). Masking
// must take time in proportion to the text: the 4 MB time should be about four
// times the 1 MB one. Best of three, this thread's CPU time (wall time
// beside it). Run a Release build; CI does not run it.
#include "app/core/secret_redaction.h"
#include "bench/bench_timing.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace orvane;
using namespace orvane::bench;

namespace {

struct MaskTiming {
    double cpuMs = 1e18;
    double wallMs = 1e18;
    qsizetype masks = 0;
};

MaskTiming timeMasking(const QString &text)
{
    MaskTiming best;
    for (int run = 0; run < 3; ++run) {
        QString masked;
        const Timed once = timeOnce([&] { masked = SecretRedaction::redact(text); });
        best.cpuMs = std::min(best.cpuMs, once.cpuMs);
        best.wallMs = std::min(best.wallMs, once.wallMs);
        best.masks = masked.count(SecretRedaction::mask);
    }
    return best;
}

// `unit` repeated until the text holds `size` UTF-16 units.
QString repeatedTo(const QString &unit, qsizetype size)
{
    QString text;
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    text.truncate(size);
    return text;
}

struct MaskInput {
    const char *name;
    std::function<QString(qsizetype)> make;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const MaskInput inputs[] = {
        {"gateway error body",
         [](qsizetype size) {
             QString body = QStringLiteral(R"({"error":"upstream_failed","detail":")");
             body += repeatedTo(QStringLiteral(R"({\"request\":{\"url\":\"https://api.example/v1/run?page=2&key=AIzaSy0\",)"
                                               R"(\"headers\":{\"Authorization\":\"Bearer eyJhbGciOi.J9.x\",)"
                                               R"(\"Accept\":\"*/*\"},\"body\":\"{\\\"sessionToken\\\":\\\"st-91\\\",)"
                                               R"(\\\"prompt\\\":\\\"make the button blue\\\"}\"},\"status\":502},)"),
                                size - 40);
             return body + QStringLiteral("\"}");
         }},
        {"log lines",
         [](qsizetype size) {
             return repeatedTo(QStringLiteral("GET https://files.example/o/a.png?alt=media&token=0f3a-77b9&page=2 failed\n"
                                              "clone https://ann:hunter2@git.example/r.git\n"
                                              "run --password hunter2 --verbose --max-tokens 512\n"
                                              "X-Api-Key: AIzaSyXYZ\r\nAccept: */*\n"
                                              "{\n  \"password\":\n    \"hunter2\",\n  \"user\": \"ann\"\n}\n"),
                               size);
         }},
        {"dotted names without a separator",
         [](qsizetype size) { return repeatedTo(QStringLiteral("a.b-c.d"), size); }},
        {"one name without a separator", [](qsizetype size) { return repeatedTo(QStringLiteral("tokenx"), size); }},
        {"backslash runs before quotes",
         [](qsizetype size) {
             return repeatedTo(QStringLiteral("\\"), size / 2) + QStringLiteral("\"") +
                    repeatedTo(QStringLiteral("password"), size / 2);
         }},
        {"scheme-like runs", [](qsizetype size) { return repeatedTo(QStringLiteral("a+b.c-d://x:y"), size); }},
        {"an unclosed quoted value",
         [](qsizetype size) { return QStringLiteral("\"token\": \"") + repeatedTo(QStringLiteral("ab\\\"c"), size); }},
    };
    constexpr qsizetype kMegabyte = 1024 * 1024;
    bool linear = true;
    for (const MaskInput &input : inputs) {
        const MaskTiming one = timeMasking(input.make(kMegabyte));
        const MaskTiming four = timeMasking(input.make(4 * kMegabyte));
        const double ratio = four.cpuMs / std::max(one.cpuMs, 0.01);
        // Small times are noise; above a few milliseconds the ratio tells.
        const bool looksLinear = four.cpuMs < 20 || ratio < 6;
        linear = linear && looksLinear;
        std::printf("%s: 1 MB %.1f ms CPU (%.1f ms wall, %lld masks), 4 MB %.1f ms CPU (%.1f ms wall, %lld masks), "
                    "ratio %.2f: %s\n",
                    input.name, one.cpuMs, one.wallMs, static_cast<long long>(one.masks), four.cpuMs, four.wallMs,
                    static_cast<long long>(four.masks), ratio, looksLinear ? "linear" : "NOT LINEAR");
    }
    return linear ? 0 : 1;
}
