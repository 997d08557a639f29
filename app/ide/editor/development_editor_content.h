#pragma once

#include "app/core/text_file_codec.h"
#include "app/ide/editor/development_editor_sources.h"
#include "app/ide/session/ide_edited_text.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <tsl/ordered_map.h>

#include <memory>
#include <optional>

namespace orvane {

class ControllerIdeSession;

// The text the editor zone shows for the selected path, and what becomes of
// each text the user types. The order of the sources lets an agent's change
// reach an open editor without ever overwriting unsaved typing.
class DevelopmentEditorContent : public QObject {
    Q_OBJECT
public:
    static constexpr int cacheCapacity = 24;

    struct ResolvedFileContent {
        QString resolvedText;
        int contentStamp = 0;
        int seedRevision = 0;
    };

    DevelopmentEditorContent(ControllerIdeSession &session, const DevelopmentEditorSources &sources,
                             QObject *parent = nullptr);

    // The first that yields: an external file read afresh, the seed, the
    // unsaved edit (even empty), the cache, the assistant or the project, the
    // synced clean copy, "".
    QString _resolveEditorContent(int contentStamp, const QList<FileModel> &files, bool filesLoading,
                                  const std::optional<QString> &path);
    QString _loadContentForPath(const QList<FileModel> &files, bool filesLoading, const QString &path);
    // A hit (same stamp and seed revision) becomes the most recent entry.
    std::optional<ResolvedFileContent> _resolvedContentCacheEntryFor(int contentStamp, int seedRevision,
                                                                     const QString &path);
    void _rememberResolvedContent(const QString &text, int contentStamp, int seedRevision, const QString &path);
    void _invalidateResolvedContentCache(const std::optional<QString> &path = std::nullopt);
    // Least recently used first.
    QStringList cachedPaths() const;

    // Why the last load of the path found its file but no text in it; none
    // when it found text or no file. Such a file is never shown as an
    // editable empty text, which a save would write over it.
    std::optional<TextFileCodec::Refusal> refusalFor(const QString &path) const;

    // The code editor's whole new text of a path.
    void _onCodeChanged(const QString &text, const QString &path);
    // The same, with the text made only where a comparison or a save needs
    // it: a key costs what it changed, not the size of the file.
    void _onCodeEdited(const IdeEditedText &text, const QString &path);

    // A project path from a tab, a chat or the agent that may be read and
    // written: confined to a local root, plainly relative under a cloud root.
    static bool admitsProjectPath(const std::optional<QString> &projectRoot, const QString &path);
    // A text above the size the editor opens; it is never read for the editor.
    static bool isTooLargeToOpen(const std::optional<QString> &projectRoot, const QString &path);

private:
    // The actions whose write a save goes through; kept by each pending save.
    using TextWrite = std::shared_ptr<DevelopmentEditorActions>;
    static QCoro::Task<void> writeCleanCopy(QPointer<DevelopmentEditorContent> self,
                                            QPointer<ControllerIdeSession> session, TextWrite write, QString root,
                                            QString path, QString text);
    bool contentMatchesOnDisk(const QString &root, const QString &path, const IdeEditedText &text);
    // The last text read from or written to a file, with the file's size and
    // time then: while they hold, a key compares against it instead of
    // reading the file again.
    struct DiskStamp {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        friend bool operator==(const DiskStamp &, const DiskStamp &) = default;
    };
    struct DiskText {
        DiskStamp stamp;
        QString text;
    };
    static std::optional<DiskStamp> diskStampOf(const QString &root, const QString &path);
    void rememberDiskText(const QString &root, const QString &path, const QString &text);
    static QCoro::Task<bool> writeRemembered(QPointer<DevelopmentEditorContent> self, TextWrite write, QString root,
                                             QString path, QString text, bool flushToDisk);
    bool autoSaveEnabled() const;

    QPointer<ControllerIdeSession> m_session;
    const DevelopmentEditorSources &m_sources;
    tsl::ordered_map<QString, ResolvedFileContent> _resolvedContentCache;
    QHash<QString, TextFileCodec::Refusal> m_refusals;
    QHash<QString, DiskText> m_diskTexts;
};

} // namespace orvane
