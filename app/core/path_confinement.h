#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Confines a path that came from outside (the agent, a message, a document,
// a typed name) to its root folder. "." and ".." are resolved; the result
// must lie strictly below the root, also after following the links of the
// part that exists; segments made only of three or more dots, empty paths,
// NUL and absolute paths outside the root are refused.
class PathConfinement {
public:
    // The absolute, cleaned path inside root, or none.
    static std::optional<QString> resolve(const QString &root, const QString &path);

    // How the last entry of a path is judged when it is a link.
    enum class LastLink {
        // Followed: a link that leads out of the root is refused (reads and
        // writes go through it).
        Follow,
        // Taken as itself: only its folder must lie inside the root, so that
        // removing it removes the link, never what it points to.
        AsItself,
    };
    // The strict form for a path relative to root, as documents, the
    // gateway, the agent and typed names give them: NUL, absolute paths,
    // drive letters and segments made of three or more dots are refused;
    // "." and ".." are resolved and must not leave the root; the part that
    // exists, links resolved, must lie strictly inside the canonical root.
    static std::optional<QString> resolveRelative(const QString &root, const QString &path,
                                                  LastLink lastLink = LastLink::Follow);
    // Where a path below root really leads, relative to the root's own real
    // location: every link on the way resolved, the last entry as lastLink
    // says. None when that is not strictly below the root. A name that is
    // harmless as spelled may reach a folder that must not be touched
    // through a link.
    static std::optional<QString> realRelative(const QString &root, const QString &path, LastLink lastLink);
    // Where a file may be written: resolve's answer, unless the path names a
    // link (which would carry the write wherever it points).
    static std::optional<QString> resolveWriteTarget(const QString &root, const QString &path);
    // True when path (absolute) lies strictly below root.
    static bool isInside(const QString &root, const QString &path);
    // True when the name is empty or made only of dots ("", ".", "..", "...").
    static bool isDotsOnly(const QString &segment);
    // A single file or folder name: not empty, no separator, not only dots.
    static bool isSafeName(const QString &name);
    // A project-relative path that stays where it says without any root to
    // resolve against (cloud workspaces, typed names, held clipboard paths):
    // not blank, no NUL, not absolute, no drive letter, and no segment made
    // only of dots beyond ".".
    static bool isPlainRelative(const QString &path);
};

} // namespace orvane
