/*
 * Builds the diagram page and the script calls sent to it, and turns what comes back into SVG
 * markup. The page and the library are read from resources and joined first, and the inline
 * scripts are hashed after that, so the script policy matches the final text. A script result goes
 * through parseExtractedSvg, and isDecodableSvg tells whether QtSvg can draw the markup. The zoom
 * functions are plain arithmetic within the limits 0.25 and 4.
 */
#include "app/ai/blocks/mermaid_webview_helper.h"

#include "app/core/errors.h"
#include "app/platform/embedded_web_view_platform_helper.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr const char *kMermaidShellLibraryTag = "<script src=\"mermaid.min.js\"></script>";
constexpr const char *kMermaidShellHashSlot = "__ORVANE_SCRIPT_HASHES__";

QString readMermaidShellResource(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot read %1").arg(QString::fromLatin1(path)));
    return QString::fromUtf8(file.readAll());
}

// Hashes of the bodies of every <script> without attributes, in the form a
// script policy names them.
QString mermaidShellScriptHashes(const QString &html)
{
    const QString open = QStringLiteral("<script>");
    const QString close = QStringLiteral("</script>");
    QStringList hashes;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = html.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype bodyStart = start + open.size();
        const qsizetype end = html.indexOf(close, bodyStart);
        if (end < 0)
            break;
        // The digest covers the body exactly as it stands between the tags, line breaks included.
        // A browser hashes the same bytes and blocks a script that differs by one of them.
        const QByteArray digest =
            QCryptographicHash::hash(html.mid(bodyStart, end - bodyStart).toUtf8(), QCryptographicHash::Sha256);
        hashes.append(QStringLiteral("'sha256-%1'").arg(QString::fromLatin1(digest.toBase64())));
        from = end + close.size();
    }
    // 'none' is the policy keyword that permits no source, used here so the slot is not left
    // blank.
    return hashes.isEmpty() ? QStringLiteral("'none'") : hashes.join(QLatin1Char(' '));
}

} // namespace

bool MermaidWebviewHelper::isEmbeddedWebViewAvailable() { return EmbeddedWebViewPlatformHelper::isRegistered(); }

QString MermaidWebviewHelper::inlinedShellHtml()
{
    static QString built;
    // A failed read throws before the assignment, so the cached page stays empty and the next call
    // tries again.
    if (built.isEmpty())
        built = combineShellHtml(readMermaidShellResource(pageResource), readMermaidShellResource(libraryResource));
    return built;
}

QString MermaidWebviewHelper::combineShellHtml(const QString &page, const QString &library)
{
    QString html = page;
    const QString tag = QString::fromLatin1(kMermaidShellLibraryTag);
    if (const qsizetype at = html.indexOf(tag); at >= 0)
        html.replace(at, tag.size(), QStringLiteral("<script>\n") + library + QStringLiteral("\n</script>"));
    const QString slot = QString::fromLatin1(kMermaidShellHashSlot);
    // This must follow the inlining above, because the library's body is one of those the policy
    // has to name.
    if (html.contains(slot))
        html.replace(slot, mermaidShellScriptHashes(html));
    return html;
}

QString MermaidWebviewHelper::setNaturalSizeJavaScript(bool natural)
{
    return QStringLiteral("window.setMermaidNaturalSize(") + (natural ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(");");
}

QString MermaidWebviewHelper::renderJavaScript(const QString &source)
{
    // The string is wrapped in an array because QJsonDocument holds an array or an object. Cutting
    // the brackets off turns ["a"] into "a", quoted and escaped as a script argument.
    QString encoded = QString::fromUtf8(QJsonDocument(QJsonArray{source}).toJson(QJsonDocument::Compact));
    encoded = encoded.mid(1, encoded.size() - 2);
    // Line and paragraph separators end a script line in older engines.
    encoded.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    encoded.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QStringLiteral("window.renderMermaidDiagram(") + encoded + QStringLiteral(",false);");
}

std::optional<QString> MermaidWebviewHelper::parseExtractedSvg(const QString &result)
{
    QString text = result.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        // The same wrapping in reverse: a quoted result is read as the single element of an array.
        // If that fails, the text stays as it was and must still contain "<svg" to count.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"));
        if (doc.isArray() && doc.array().size() == 1 && doc.array().at(0).isString())
            text = doc.array().at(0).toString().trimmed();
    }
    if (text.isEmpty() || !text.contains(QStringLiteral("<svg")))
        return std::nullopt;
    return text;
}

// The empty view box is refused by the same test in MermaidZoomSurface::setSvg, so markup accepted
// here is also shown there.
bool MermaidWebviewHelper::isDecodableSvg(const QString &markup)
{
    QSvgRenderer renderer(markup.toUtf8());
    return renderer.isValid() && !renderer.viewBoxF().isEmpty();
}

double MermaidWebviewHelper::clampZoom(double zoom) { return std::clamp(zoom, 0.25, 4.0); }

// Snaps to the nearest quarter before stepping, so a free wheel zoom comes back to round values:
// 1.1 counts as 1.0 and gives 1.25, while 4 gives 4.25 and is held at 4.
double MermaidWebviewHelper::zoomIn(double zoom) { return clampZoom(std::round(zoom / 0.25) * 0.25 + 0.25); }

double MermaidWebviewHelper::zoomOut(double zoom) { return clampZoom(std::round(zoom / 0.25) * 0.25 - 0.25); }

QString MermaidWebviewHelper::formatZoomPercent(double zoom)
{
    return QString::number(static_cast<long long>(std::llround(clampZoom(zoom) * 100))) + QLatin1Char('%');
}

} // namespace orvane
