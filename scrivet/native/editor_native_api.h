#pragma once

#include "scrivet/native/layout_map.h"
#include "scrivet/native/native_records.h"
#include "scrivet/native/rope_bridge.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

namespace orvane {

// One entry per core operation that creates an object or analyses a text.
// Each fails with the not-initialised error before EditorNativeLib::init has
// completed; operations on an object already made need no further check.
class EditorNativeApi {
public:
    static std::shared_ptr<RopeBridge> ropeCreate(const QString &text);
    // The same rope, built on a worker: a large text takes longer to turn
    // into UTF-8 blocks than the window can wait.
    static QFuture<std::shared_ptr<RopeBridge>> ropeCreateOnWorker(const QString &text);
    // Reads a file into blocks of its own, checked as strict UTF-8. Throws a
    // file-system error (missing, unreadable) or a format error (invalid UTF-8).
    // A leading byte-order mark is left out of the text and reported in
    // `byteOrderMark`.
    static std::shared_ptr<RopeBridge> ropeFromFile(const QString &path, bool *byteOrderMark = nullptr);
    static std::shared_ptr<LayoutMap> layoutMapNew();

    // Runs on a worker over a snapshot; the rope may be edited meanwhile.
    static QFuture<QList<NativeFoldRange>> foldsComputeAll(const std::shared_ptr<RopeBridge> &rope);
    static qint64 foldsFindMatchingBracket(const std::shared_ptr<RopeBridge> &rope, qint32 offset);
    static QList<GuideBlock> guidesComputeViewport(const std::shared_ptr<RopeBridge> &rope, quint64 firstLine,
                                                   quint64 lastLine, quint64 unit);
};

} // namespace orvane
