#pragma once

#include <QString>

#include <optional>

namespace orvane {

// What the diagram views say to the diagram page, and how they read its
// answers. The page and the library are resources of the program.
class MermaidWebviewHelper {
public:
    static constexpr const char *pageResource = ":/assets/vendor/mermaid_diagram.html";
    static constexpr const char *libraryResource = ":/assets/vendor/mermaid.min.js";
    // The outer markup of the drawn picture, "" while there is none.
    static constexpr const char *extractSvgJavaScript =
        "(function(){var e=document.querySelector('#wrap svg');return e?e.outerHTML:'';})()";

    static bool isEmbeddedWebViewAvailable();
    // The page with the library inlined, built once per process; throws when
    // a resource is missing.
    static QString inlinedShellHtml();
    // The first <script src="mermaid.min.js"></script> replaced by the library
    // inline; the page's script policy then names each inline script by its
    // hash, so nothing else can run in the page.
    static QString combineShellHtml(const QString &page, const QString &library);

    static QString setNaturalSizeJavaScript(bool natural);
    // The source travels as a JSON string, never as script text.
    static QString renderJavaScript(const QString &source);
    // SVG markup of a script result (a JSON-quoted string is decoded), or none.
    static std::optional<QString> parseExtractedSvg(const QString &result);
    // Markup that QtSvg cannot draw counts as no picture at all.
    static bool isDecodableSvg(const QString &markup);

    static double clampZoom(double zoom);
    static double zoomIn(double zoom);
    static double zoomOut(double zoom);
    static QString formatZoomPercent(double zoom);
};

} // namespace orvane
