#pragma once

#include <QString>

namespace orvane {

// GitHub's emoji shortcodes (":rocket:" for 🚀). The table is generated at
// build time from the npm package gemoji; names are ASCII lowercase
// letters, digits, "_", "+" and "-".
class AiEmojiShortcodes {
public:
    // The emoji of a name (without colons); empty when the name is unknown.
    static QString emojiFor(const QString &name);
    // Every ":name:" of a known name replaced by its emoji; unknown names
    // stay as written.
    static QString replaceShortcodes(const QString &text);
    static int count() { return kTableSize; }

private:
    struct Entry {
        const char *name;
        const char *emoji;
    };
    // Sorted by name (byte order). Defined in the generated source.
    static const Entry kTable[];
    static const int kTableSize;
};

} // namespace orvane
