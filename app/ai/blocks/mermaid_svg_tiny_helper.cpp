/*
 * Rewrites SVG markup so that QtSvg can draw it, copying XML tokens from a reader to a writer and
 * changing a few elements on the way. Markers are dropped, edges get inline styles and arrowheads
 * of their own, and a label is split into one text per line. The methods that replace an element
 * read it through to its end tag, so the main loop goes on with whatever follows. If the XML
 * cannot be read to the end, the caller gets its markup back unchanged.
 */
#include "app/ai/blocks/mermaid_svg_tiny_helper.h"

#include <QList>
#include <QPointF>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <optional>

namespace orvane {

namespace {

// An em or plain length as pixels; none for anything else.
std::optional<double> tinyLength(QStringView text)
{
    // "12px" and "12" both give 12, "2em" gives twice kEmPixels, and "50%" or a missing attribute
    // gives none, which callers replace with a default.
    QString value = text.trimmed().toString();
    double scale = 1;
    if (value.endsWith(QLatin1String("em"))) {
        value.chop(2);
        scale = MermaidSvgTinyHelper::kEmPixels;
    } else if (value.endsWith(QLatin1String("px"))) {
        value.chop(2);
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number * scale;
}

// Copies the attributes in their order, leaving out the named ones; names are compared with their
// prefix.
QXmlStreamAttributes tinyWithout(const QXmlStreamAttributes &attributes, std::initializer_list<QLatin1String> names)
{
    QXmlStreamAttributes kept;
    for (const QXmlStreamAttribute &attribute : attributes) {
        bool dropped = false;
        for (const QLatin1String name : names)
            dropped = dropped || attribute.qualifiedName() == name;
        if (!dropped)
            kept.append(attribute);
    }
    return kept;
}

// The last two points of a path's data: where it ends and where it came from.
std::optional<std::pair<QPointF, QPointF>> tinyPathEnd(const QString &data)
{
    // Finds numbers without relying on separators, as path data may run them together: "10-5" is
    // 10 and -5.
    static const QRegularExpression number(QStringLiteral("-?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QList<double> values;
    for (auto it = number.globalMatch(data); it.hasNext();)
        values.append(it.next().captured(0).toDouble());
    if (values.size() < 4)
        return std::nullopt;
    // For "M0,0C1,1 2,2 9,5" this gives (2,2) and (9,5): the last control point, which sets the
    // direction in which a curve arrives. It relies on data that ends in absolute x,y pairs.
    const qsizetype n = values.size();
    return std::make_pair(QPointF(values[n - 4], values[n - 3]), QPointF(values[n - 2], values[n - 1]));
}

// The browser's arrowhead: 8 px long and wide, its tip 4 px past the end.
QString tinyArrowHead(QPointF from, QPointF end)
{
    // Example: from (0,0) to (10,0) the direction is (1,0), the tip lies at (14,0) and the two
    // back corners at (6,4) and (6,-4).
    const QPointF delta = end - from;
    const double length = std::hypot(delta.x(), delta.y());
    // Points that coincide give no direction and would divide by zero; the empty text tells
    // writeEdge to draw no head.
    if (length < 1e-6)
        return {};
    const QPointF along = delta / length;
    const QPointF across(-along.y(), along.x());
    const QPointF tip = end + along * 4;
    const QPointF base = end - along * 4;
    const QPointF left = base + across * 4;
    const QPointF right = base - across * 4;
    auto point = [](QPointF p) { return QString::number(p.x(), 'f', 3) + QLatin1Char(',') + QString::number(p.y(), 'f', 3); };
    return QStringLiteral("M%1L%2L%3Z").arg(point(tip), point(left), point(right));
}

bool tinyIsEdge(const QXmlStreamAttributes &attributes)
{
    return attributes.value(QLatin1String("class")).contains(QLatin1String("flowchart-link"));
}

// QtSvg applies none of the page's class rules to an edge, which then draws
// no line at all: its look goes inline, ahead of what the edge says itself.
QString tinyEdgeStyle(const QXmlStreamAttributes &attributes)
{
    // Split into whole names so that a longer class name does not match. An edge with the thick
    // and dotted classes gets "fill:none;stroke:lightgrey;stroke-width:3.5px;stroke-dasharray:2;".
    const QStringList classes = attributes.value(QLatin1String("class")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString style = QStringLiteral("fill:none;stroke:lightgrey;");
    style += classes.contains(QLatin1String("edge-thickness-thick")) ? QStringLiteral("stroke-width:3.5px;")
             : classes.contains(QLatin1String("edge-thickness-invisible")) ? QStringLiteral("stroke-width:0;")
                                                                            : QStringLiteral("stroke-width:1px;");
    if (classes.contains(QLatin1String("edge-pattern-dotted")))
        style += QStringLiteral("stroke-dasharray:2;");
    else if (classes.contains(QLatin1String("edge-pattern-dashed")))
        style += QStringLiteral("stroke-dasharray:3;");
    const QString own = attributes.value(QLatin1String("style")).toString().trimmed();
    // Appended last, so a property the edge sets itself wins over the default before it.
    if (!own.isEmpty() && own != QLatin1String(";"))
        style += own;
    return style;
}

// Good for one run: the reader is used up by it and the output grows in m_out.
class TinyRewriter {
public:
    explicit TinyRewriter(const QString &markup) : m_reader(markup), m_writer(&m_out)
    {
        // Names and namespace declarations pass through as written, so what
        // is added here lands in the drawing's own default namespace.
        m_reader.setNamespaceProcessing(false);
    }

    std::optional<QString> run()
    {
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QStringView name = m_reader.name();
                if (name == QLatin1String("marker")) {
                    // Skips the marker with all its children, so none of its shapes reach the
                    // output; writeEdge draws the heads instead.
                    m_reader.skipCurrentElement();
                    continue;
                }
                if (name == QLatin1String("text")) {
                    if (!writeLabel())
                        return std::nullopt;
                    continue;
                }
                // Either sign is enough: an edge without an arrow still needs its inline style,
                // and a path with an end marker still needs a head.
                if (name == QLatin1String("path") && (m_reader.attributes().hasAttribute(QLatin1String("marker-end")) ||
                                                      tinyIsEdge(m_reader.attributes()))) {
                    writeEdge();
                    continue;
                }
            }
            // Left out, so the result starts without an XML declaration.
            if (token == QXmlStreamReader::StartDocument || token == QXmlStreamReader::EndDocument)
                continue;
            m_writer.writeCurrentToken(m_reader);
        }
        // atEnd is true after an error as well, so only this check tells a complete drawing from a
        // broken one. The partial output is then thrown away.
        if (m_reader.hasError())
            return std::nullopt;
        return m_out;
    }

private:
    void writeEdge()
    {
        // Taken before skipCurrentElement moves the reader away from this start tag.
        const QXmlStreamAttributes attributes = m_reader.attributes();
        const QString data = attributes.value(QLatin1String("d")).toString();
        m_writer.writeStartElement(QStringLiteral("path"));
        m_writer.writeAttributes(tinyWithout(attributes, {QLatin1String("marker-end"), QLatin1String("marker-start"),
                                                          QLatin1String("style")}));
        m_writer.writeAttribute(QStringLiteral("style"), tinyEdgeStyle(attributes));
        m_reader.skipCurrentElement();
        m_writer.writeEndElement();
        if (!attributes.hasAttribute(QLatin1String("marker-end")))
            return;
        const auto end = tinyPathEnd(data);
        const QString head = end ? tinyArrowHead(end->first, end->second) : QString();
        if (head.isEmpty())
            return;
        // Written after the line and as its sibling, so the head is painted over the line's end.
        m_writer.writeStartElement(QStringLiteral("path"));
        m_writer.writeAttribute(QStringLiteral("d"), head);
        m_writer.writeAttribute(QStringLiteral("style"), QStringLiteral("fill:lightgrey;stroke:none"));
        m_writer.writeEndElement();
    }

    // The words inside one line span, with their styling spans; their
    // places are the line's, so they lose their own.
    void copyLineWords()
    {
        // Starts at 1 for the line span whose start tag writeLabel has read. With one nested span
        // it goes 1, 2, 1, 0; at 0 the method returns without writing an end tag, because
        // writeLabel writes that one.
        int depth = 1;
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                m_writer.writeStartElement(m_reader.qualifiedName().toString());
                m_writer.writeAttributes(tinyWithout(m_reader.attributes(),
                                                     {QLatin1String("x"), QLatin1String("y"), QLatin1String("dy")}));
            } else if (token == QXmlStreamReader::EndElement) {
                if (--depth == 0)
                    return;
                m_writer.writeEndElement();
            } else if (token == QXmlStreamReader::Characters) {
                m_writer.writeCharacters(m_reader.text().toString());
            }
        }
    }

    // One <text> becomes one text per line span, at that line's baseline.
    bool writeLabel()
    {
        const QXmlStreamAttributes attributes = m_reader.attributes();
        // Each line gets a y of its own, so the shared one is left out; x and the styling are
        // repeated on every line.
        const QXmlStreamAttributes base = tinyWithout(attributes, {QLatin1String("y")});
        const double textY = tinyLength(attributes.value(QLatin1String("y"))).value_or(0);
        // Text outside any span. It is used only when the label has no line spans, so blanks
        // between spans disappear.
        QString loose;
        bool anyLine = false;
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            // Child elements are read to their end below, so an end tag seen here is the label's
            // own.
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token == QXmlStreamReader::Characters) {
                loose += m_reader.text().toString();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (m_reader.name() != QLatin1String("tspan")) {
                m_reader.skipCurrentElement();
                continue;
            }
            // A span's own y places it outright; without one it follows the
            // text's. Its dy moves it on from there.
            const QXmlStreamAttributes span = m_reader.attributes();
            // Example: with the text at y 10, a span with only dy 12 lands at 22, and one with y
            // 30 and dy 12 at 42. Each line counts from the text or its own y, not from the line
            // before.
            const double y = tinyLength(span.value(QLatin1String("y"))).value_or(textY) +
                             tinyLength(span.value(QLatin1String("dy"))).value_or(0);
            m_writer.writeStartElement(QStringLiteral("text"));
            m_writer.writeAttributes(base);
            m_writer.writeAttribute(QStringLiteral("y"), QString::number(y, 'f', 3));
            // Inside a span of their own: QtSvg keeps the space that opens a
            // word's span only there.
            m_writer.writeStartElement(QStringLiteral("tspan"));
            copyLineWords();
            m_writer.writeEndElement();
            m_writer.writeEndElement();
            anyLine = true;
        }
        // The loop also stops on broken XML; false makes run give up the whole rewrite.
        if (m_reader.hasError())
            return false;
        // A label without spans is written once with all its attributes, its y included.
        if (!anyLine) {
            m_writer.writeStartElement(QStringLiteral("text"));
            m_writer.writeAttributes(attributes);
            m_writer.writeCharacters(loose);
            m_writer.writeEndElement();
        }
        return true;
    }

    QXmlStreamReader m_reader;
    // Declared before m_writer, which writes into it, so it is also destroyed after it.
    QString m_out;
    QXmlStreamWriter m_writer;
};

} // namespace

QString MermaidSvgTinyHelper::forQtSvg(const QString &markup)
{
    TinyRewriter rewriter(markup);
    return rewriter.run().value_or(markup);
}

} // namespace orvane
