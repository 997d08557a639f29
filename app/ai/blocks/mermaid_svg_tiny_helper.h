#pragma once

#include <QString>

namespace orvane {

// The diagram page draws with a browser, the picture with QtSvg, which knows
// neither markers nor positioned text spans. Drawn as they come, every label
// sits a line too high (its span's "y" and "dy" in em are dropped), the lines
// of a label overprint, the arrowheads' shapes land in a black heap at the
// origin and edges end without a head. This rewrites the markup into what
// QtSvg draws the way the browser did: each label line its own text at its
// baseline, markers gone and a solid head at each edge's end instead.
class MermaidSvgTinyHelper {
public:
    // The label font's size in pixels, which em offsets are counted in.
    static constexpr double kEmPixels = 16;

    // Markup that is not well-formed XML comes back unchanged.
    static QString forQtSvg(const QString &markup);
};

} // namespace orvane
