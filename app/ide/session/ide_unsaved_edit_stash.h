#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

class ControllerIdeSession;

// Unsaved editor texts that a bounded flush on leave or quit could not
// write: kept per project in the local store instead of vanishing with the
// session's reset, and handed back as unsaved edits when the project opens
// again. Once handed back the store forgets them, so a later save or
// discard is final.
class IdeUnsavedEditStash {
public:
    static QString storageKey(const QString &projectId);
    // Keeps every dirty project file's text; replaces what was kept before,
    // and forgets the project's entry when nothing is dirty.
    static void stash(const ControllerIdeSession &session, const QString &projectId);
    // Gives the kept texts back as unsaved edits (a path already dirty keeps
    // its own) and answers the paths restored.
    static QStringList restoreInto(ControllerIdeSession &session, const QString &projectId);
    // The notice shown after a restore.
    static QString noticeFor(const QStringList &paths);
};

} // namespace orvane
