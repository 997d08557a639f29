#pragma once

#include <QString>

namespace orvane {

// One tab of the chat strip as the panel draws it.
struct AiChatTabStripEntry {
    QString id;
    bool isBusy = false;
    // No tab is isolated yet; the strip reads the flag all the same.
    bool isIsolated = false;
    bool showDone = false;
    // The latest prompt failed: the tab shows the failure mark, not done.
    bool showFailed = false;
    QString title;
    // The chat's own title, uncut: what a rename starts from and compares with.
    QString storedTitle;

    friend bool operator==(const AiChatTabStripEntry &, const AiChatTabStripEntry &) = default;
};

} // namespace orvane
