#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace orvane {

// One element of the rendered markdown as a builder sees it: a tag with
// attributes and children, or (with an empty tag) a text node. A fenced
// block is a "pre" element whose "code" child carries the class
// "language-" + the fence's tag and holds the block's text.
struct AiMarkdownElement {
    QString tag;
    QString text;
    QHash<QString, QString> attributes;
    std::vector<AiMarkdownElement> children;

    bool isText() const { return tag.isEmpty(); }
    static AiMarkdownElement textNode(const QString &text)
    {
        AiMarkdownElement node;
        node.text = text;
        return node;
    }
    // The text of every text node below, in order.
    QString textContent() const
    {
        if (isText())
            return text;
        QString joined;
        for (const AiMarkdownElement &child : children)
            joined += child.textContent();
        return joined;
    }
};

} // namespace orvane
