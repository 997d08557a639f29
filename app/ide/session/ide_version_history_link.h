#pragma once

namespace orvane {

// What the IDE session tells the project's version history about its own
// writes, and the little it reads to decide. The session guards every call:
// a failure here never fails a save.
class IdeVersionHistoryLink {
public:
    virtual ~IdeVersionHistoryLink() = default;

    // A project is open; without one there is no history to tell.
    virtual bool hasSelectedProject() const = 0;
    // History is applying its own write (a discard, an undo) to the files.
    virtual bool isApplyingGitWrite() const = 0;
    virtual void noteLocalEdits() = 0;
    // The next status may still miss the write; it is expected to catch up.
    virtual void expectGitDirtyCatchUp() = 0;
    // A file went back to its synced text.
    virtual void noteRestoredClean() = 0;
    virtual void scheduleRefresh() = 0;
    // The assistant still has turn work of the project to show; its own
    // refresh follows then.
    virtual bool hasPendingVisibleProjectTurnWork() const = 0;
};

} // namespace orvane
