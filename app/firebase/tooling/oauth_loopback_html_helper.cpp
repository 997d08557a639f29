/*
 * Builds the self-contained HTML page that a browser tab receives at the end of a loopback
 * sign-in. The path runs from respond, which sends the response, to page, which joins fixed markup
 * with a tone style, a provider mark, the product logo and the caller's escaped title and message.
 * Style, fonts and images are inline, so the page causes no further request to the loopback
 * server. The one piece of shared state is the logo's data address, built on first use and kept
 * until the process ends.
 */
#include "app/firebase/tooling/oauth_loopback_html_helper.h"

#include "app/platform/loopback_http_server.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace orvane {

namespace {

// The pointers refer to string literals, so a copy is cheap and nothing has to be freed. The icon
// is only the inner SVG markup: page supplies the surrounding element with its 24 by 24 view box
// and stroke, and new shapes must be drawn to that grid.
struct OAuthPageToneStyle {
    const char *colour;
    const char *background;
    const char *icon;
};

OAuthPageToneStyle oauthPageToneStyle(OAuthLoopbackPageTone tone)
{
    switch (tone) {
    case OAuthLoopbackPageTone::success:
        return {"#3fb950", "rgba(63, 185, 80, 0.16)",
                "<path d=\"M5 12.5l4.5 4.5L19 7.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"};
    case OAuthLoopbackPageTone::cancelled:
        return {"#d5d2d0", "rgba(213, 210, 208, 0.12)",
                "<path d=\"M7 7l10 10M17 7L7 17\" stroke-linecap=\"round\"/>"};
    // Leaves the switch for the return below it, which also serves a value outside the
    // enumerators, so the function returns a style on every path.
    case OAuthLoopbackPageTone::error:
        break;
    }
    return {"#ef4444", "rgba(239, 68, 68, 0.16)",
            "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M12 7.5v5.5M12 16.5v.01\" stroke-linecap=\"round\"/>"};
}

// Plain letter marks of our own making; no provider artwork is copied.
QString oauthProviderMark(OAuthLoopbackProvider provider)
{
    const char *letter = provider == OAuthLoopbackProvider::firebase ? "F"
                         : provider == OAuthLoopbackProvider::google ? "G"
                                                                     : "f";
    // The two-argument form of arg fills both places in one pass, so a percent sign in the label
    // would not be taken for a place marker. The currentColor strokes and fill pick up the accent
    // colour from the tile class in the page's style sheet.
    return QStringLiteral("<svg viewBox=\"0 0 56 56\" width=\"40\" height=\"40\" aria-hidden=\"true\"><title>%1</title>"
                          "<circle cx=\"28\" cy=\"28\" r=\"22\" fill=\"none\" stroke=\"currentColor\" "
                          "stroke-width=\"3\"/><text x=\"28\" y=\"36\" text-anchor=\"middle\" font-size=\"24\" "
                          "font-weight=\"700\" fill=\"currentColor\" font-family=\"sans-serif\">%2</text></svg>")
        .arg(OAuthLoopbackHtmlHelper::providerLabel(provider), QLatin1String(letter));
}

// The product's own logo as a 128-pixel PNG data address, made once.
const QString &oauthProductMarkDataUrl()
{
    // A function-local static is initialised once, even when threads race to the first call, and
    // the returned reference stays valid for later calls.
    static const QString url = [] {
        QImage logo(QStringLiteral(":/assets/logo/splash_logo.png"));
        QImage mark(128, 128, QImage::Format_ARGB32_Premultiplied);
        // A QImage made from a size starts with undefined pixels, so without this fill the corners
        // around the drawn fallback would show garbage.
        mark.fill(Qt::transparent);
        if (!logo.isNull()) {
            // Keeping the aspect ratio can make the image smaller than the square: a logo of 256
            // by 128 becomes 128 by 64.
            mark = logo.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } else {
            // The painter lives in this block so that it has finished with the image before the
            // image is saved below. The square starts at 8 and is 112 wide, so it ends at 120 and
            // leaves a margin of 8 pixels on both sides.
            QPainter painter(&mark);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0xf2, 0x66, 0x23));
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(8, 8, 112, 112), 24, 24);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        mark.save(&buffer, "PNG");
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    }();
    return url;
}

} // namespace

QString OAuthLoopbackHtmlHelper::providerLabel(OAuthLoopbackProvider provider)
{
    // Having no default case lets compilers warn when a new provider is added without a label. A
    // value outside the enumerators gives an empty string.
    switch (provider) {
    case OAuthLoopbackProvider::firebase: return QStringLiteral("Firebase");
    case OAuthLoopbackProvider::google: return QStringLiteral("Google");
    case OAuthLoopbackProvider::figma: return QStringLiteral("Figma");
    }
    return QString();
}

QString OAuthLoopbackHtmlHelper::escapeHtml(const QString &text)
{
    QString escaped = text;
    // The ampersand has to go first, because the later replacements add ampersands of their own.
    // In this order "a<b" becomes "a&lt;b"; with the ampersand last it would end as "a&amp;lt;b"
    // and show the entity as text.
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return escaped;
}

void OAuthLoopbackHtmlHelper::respond(LoopbackResponder &responder, const QString &message,
                                      OAuthLoopbackProvider provider, const QString &title, OAuthLoopbackPageTone tone)
{
    // The status is 200 for a cancelled or failed sign-in too; only the page's tone and texts tell
    // the outcomes apart. The UTF-8 conversion has to match the charset named in the header and in
    // the page's meta element.
    responder.send(200, "text/html; charset=utf-8", page(message, provider, title, tone).toUtf8());
}

QString OAuthLoopbackHtmlHelper::page(const QString &message, OAuthLoopbackProvider provider, const QString &title,
                                      OAuthLoopbackPageTone tone)
{
    const OAuthPageToneStyle style = oauthPageToneStyle(tone);
    const QString pair = QStringLiteral("Orvane + ") + providerLabel(provider);
    const QString safeTitle = escapeHtml(title);
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                           "<meta name=\"theme-color\" content=\"#0f0f16\">\n<title>");
    html += safeTitle + QStringLiteral(" — ") + pair + QStringLiteral("</title>\n<style>\n");
    // Here arg works on this fragment alone. The caller's title is joined by concatenation and
    // never scanned for place markers, so a title such as "Step %1" comes through unchanged.
    html += QStringLiteral(":root{color-scheme:dark;--bg:#0f0f16;--surface:#1a1a26;--text:#f2f2f2;"
                           "--muted:rgba(213, 210, 208, 0.62);--accent:#f26623;--hairline:rgba(242, 242, 242, 0.08);"
                           "--icon:%1;--icon-bg:%2}\n")
                .arg(QLatin1String(style.colour), QLatin1String(style.background));
    html += QStringLiteral(
        "*{box-sizing:border-box}\n"
        "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;padding:24px;"
        "font-family:\"Avenir Next\",\"Segoe UI\",\"Helvetica Neue\",system-ui,sans-serif;color:var(--text);"
        "background:radial-gradient(circle at 50% 0%,rgba(242, 102, 35, 0.22),transparent 55%),"
        "radial-gradient(circle at 100% 100%,rgba(0, 0, 0, 0.55),transparent 50%),var(--bg)}\n"
        ".card{width:100%;max-width:420px;padding:36px 32px;border-radius:20px;background:var(--surface);"
        "border:1px solid var(--hairline);text-align:center;animation:rise .35s ease-out}\n"
        ".pair{display:flex;align-items:center;justify-content:center;gap:12px}\n"
        ".tile{width:56px;height:56px;border-radius:14px;display:flex;align-items:center;justify-content:center;"
        "background:var(--bg);border:1px solid var(--hairline);color:var(--accent)}\n"
        ".tile img{width:40px;height:40px}\n.plus{color:var(--muted);font-size:20px}\n"
        ".label{margin:12px 0 20px;font-size:13px;color:var(--muted)}\n"
        ".icon{width:56px;height:56px;margin:0 auto 16px;border-radius:50%;display:flex;align-items:center;"
        "justify-content:center;background:var(--icon-bg);color:var(--icon)}\n"
        "h1{margin:0 0 8px;font-size:22px}\np{margin:0;color:var(--muted);line-height:1.5}\n"
        "@keyframes rise{from{opacity:0;transform:translateY(8px)}to{opacity:1;transform:none}}\n"
        "@media (prefers-reduced-motion: reduce){*{animation:none!important;transition:none!important}}\n"
        "</style>\n</head>\n<body>\n<main class=\"card\">\n");
    html += QStringLiteral("<div class=\"pair\" role=\"img\" aria-label=\"") + pair + QStringLiteral("\">");
    html += QStringLiteral("<span class=\"tile\"><img src=\"") + oauthProductMarkDataUrl() +
            QStringLiteral("\" alt=\"\" title=\"Orvane\" width=\"128\" height=\"128\"></span>");
    html += QStringLiteral("<span class=\"plus\" aria-hidden=\"true\">+</span>");
    html += QStringLiteral("<span class=\"tile\" title=\"") + providerLabel(provider) + QStringLiteral("\">") +
            oauthProviderMark(provider) + QStringLiteral("</span></div>\n");
    html += QStringLiteral("<div class=\"label\">") + pair + QStringLiteral("</div>\n");
    html += QStringLiteral("<div class=\"icon\" aria-hidden=\"true\"><svg viewBox=\"0 0 24 24\" width=\"24\" "
                           "height=\"24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2.2\">") +
            QLatin1String(style.icon) + QStringLiteral("</svg></div>\n");
    // The title appears twice, here and in the title element, from the one escaped copy; escaping
    // it again would show entities to the reader.
    html += QStringLiteral("<h1>") + safeTitle + QStringLiteral("</h1>\n<p>") + escapeHtml(message) +
            QStringLiteral("</p>\n</main>\n</body>\n</html>\n");
    return html;
}

} // namespace orvane
