#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// Which syntaxes the markdown renderer knows beyond CommonMark: the
// cmark-gfm extensions by name and the emoji shortcodes (":rocket:").
struct AiMarkdownExtensionSet {
    QStringList syntaxExtensions;
    bool emojiShortcodes = false;

    // GitHub Flavored Markdown as the web shows it.
    static AiMarkdownExtensionSet gitHubWeb()
    {
        return AiMarkdownExtensionSet{{QStringLiteral("table"), QStringLiteral("strikethrough"),
                                       QStringLiteral("autolink"), QStringLiteral("tasklist")},
                                      true};
    }
};

} // namespace orvane
