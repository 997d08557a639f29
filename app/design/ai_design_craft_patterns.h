#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace orvane {

// Small shared readers of the critic's rules. The patterns use no "$",
// so matching across lines cannot differ from what they intend.
struct AiDesignCraftPatterns {
    static QRegularExpression caseless(const QString &pattern)
    {
        return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
    }
    static QRegularExpression exact(const QString &pattern) { return QRegularExpression(pattern); }
    static bool matches(const QRegularExpression &pattern, const QString &text)
    {
        return pattern.match(text).hasMatch();
    }
    static qsizetype count(const QRegularExpression &pattern, const QString &text)
    {
        qsizetype n = 0;
        QRegularExpressionMatchIterator it = pattern.globalMatch(text);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }
    // The generic palettes both rule sets report, web as an error and
    // Flutter as a warning.
    static const QRegularExpression &slop()
    {
        static const QRegularExpression pattern = caseless(QStringLiteral(
            R"(linear-gradient\s*\(\s*135deg\s*,\s*#6366f1|linear-gradient\s*\(\s*135deg\s*,\s*#8b5cf6|#faf8f5.*#c45c26|cream.*terracotta|gradient\s+orb|--color-primary\s*:\s*#6366f1|--color-primary\s*:\s*#8b5cf6)"));
        return pattern;
    }
    // Literal host names as one alternation.
    template <size_t N>
    static QString literalAlternation(const char *const (&names)[N])
    {
        QStringList parts;
        for (const char *name : names)
            parts.append(QRegularExpression::escape(QLatin1String(name)));
        return parts.join(QLatin1Char('|'));
    }
};

} // namespace orvane
