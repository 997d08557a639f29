#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvane {

enum class AiExploreKind {
    browse,
    fetch,
    fileRead,
    generateImage,
    glob,
    search,
    semanticSearch,
    structureMap,
    submit,
    task,
    webSearch,
};

// One step of the agent's exploration.
struct AiExploreActivity {
    QString label;
    std::optional<QString> target;
    AiExploreKind kind = AiExploreKind::fileRead;
    std::optional<qint64> lineStart;
    std::optional<qint64> lineEnd;
    std::optional<QString> query;
    std::optional<QString> detail;
    std::optional<QString> taskStatus;
    std::optional<QString> taskDescription;
    std::optional<QString> taskDetail;
    std::optional<QString> taskAgent;
    std::optional<qint64> durationMs;

    AiExploreActivity withDuration(qint64 ms) const;
    friend bool operator==(const AiExploreActivity &, const AiExploreActivity &) = default;
};

enum class AiDiffLineType { context, add, remove };
QString toWire(AiDiffLineType type);
std::optional<AiDiffLineType> diffLineTypeFromWire(const QString &wire);

struct AiDiffLine {
    AiDiffLineType type = AiDiffLineType::context;
    QString text;
    std::optional<qint64> oldLine;
    std::optional<qint64> newLine;
    friend bool operator==(const AiDiffLine &, const AiDiffLine &) = default;
};

// One file change shown as a diff card.
struct AiFileDiffActivity {
    QString pathHint;
    qint64 additions = 0;
    qint64 deletions = 0;
    QList<AiDiffLine> previewLines;
    std::optional<QString> oldContent;
    std::optional<QString> newContent;
    bool isStreaming = false;
    bool isNewFile = false;
    qint64 remainingLineCount = 0;
    qint64 hunkCount = 0;
    std::optional<QString> diffString;
    friend bool operator==(const AiFileDiffActivity &, const AiFileDiffActivity &) = default;
};

// One shell command block.
struct AiCommandActivity {
    QString title = QStringLiteral("Running command");
    QStringList outputLines;
    QString id;
    QStringList commands;
    bool isRunning = false;
    bool succeeded = false;
    bool failed = false;
    std::optional<qint64> durationMs;
    friend bool operator==(const AiCommandActivity &, const AiCommandActivity &) = default;
};

// A status line inside an activity block.
struct AiStatusActivity {
    QString label;
    bool isActive = false;
    bool isDone = false;
    friend bool operator==(const AiStatusActivity &, const AiStatusActivity &) = default;
};

enum class AiActivityKind { explore, fileDiff, command, codeReference, status };

// One work-log entry. Exactly the payload named by `kind` is present; the
// factories are the only way to build one, so the invariant holds. Items are
// shared as `AiActivityItemPtr`: the pointer is the item's identity, which
// display fingerprints and the file-diff cache compare.
class AiActivityItem {
public:
    static std::shared_ptr<const AiActivityItem> ofExplore(AiExploreActivity explore);
    static std::shared_ptr<const AiActivityItem> ofFileDiff(AiFileDiffActivity fileDiff);
    static std::shared_ptr<const AiActivityItem> ofCommand(AiCommandActivity command);
    static std::shared_ptr<const AiActivityItem> ofStatus(AiStatusActivity status);

    const std::optional<AiExploreActivity> &explore() const { return _explore; }
    const std::optional<AiFileDiffActivity> &fileDiff() const { return _fileDiff; }
    const std::optional<AiCommandActivity> &command() const { return _command; }
    const std::optional<AiStatusActivity> &status() const { return _status; }
    AiActivityKind kind() const { return _kind; }

    // Recognises the same activity across successive parses of a streaming message.
    // Built with the item: the live display asks for it on every refresh of
    // every activity of a reply, on the UI loop.
    QString sealId() const { return _sealId; }

    friend bool operator==(const AiActivityItem &, const AiActivityItem &) = default;

private:
    QString buildSealId() const;

    std::optional<AiExploreActivity> _explore;
    std::optional<AiFileDiffActivity> _fileDiff;
    std::optional<AiCommandActivity> _command;
    std::optional<AiStatusActivity> _status;
    AiActivityKind _kind = AiActivityKind::explore;
    QString _sealId;
};

using AiActivityItemPtr = std::shared_ptr<const AiActivityItem>;
using AiActivityItemList = QList<AiActivityItemPtr>;

struct AiActivityPositionedMatch {
    qint64 start = 0;
    AiActivityItemPtr item;
};

// One file written during a turn.
struct ParsedAiFile {
    QString path;
    QString language;
    QString content;
    friend bool operator==(const ParsedAiFile &, const ParsedAiFile &) = default;
};

} // namespace orvane
