/*
 * Guards the ways into the text core: every function first has the process-wide EditorNativeLib
 * throw if init has not completed, then builds an object or runs an analysis. The analyses work on
 * a snapshot taken from the bridge. The two functions that return a future check on the calling
 * thread, so that error leaves the call itself and does not arrive through the future.
 */
#include "scrivet/native/editor_native_api.h"

#include "scrivet/native/editor_native_lib.h"
#include "scrivet/native/rope_file_reader.h"
#include "scrivet/native/text_structure_analysis.h"

#include <QtConcurrent>

namespace orvane {

std::shared_ptr<RopeBridge> EditorNativeApi::ropeCreate(const QString &text)
{
    EditorNativeLib::instance().requireInitialized();
    return RopeBridge::create(text);
}

QFuture<std::shared_ptr<RopeBridge>> EditorNativeApi::ropeCreateOnWorker(const QString &text)
{
    EditorNativeLib::instance().requireInitialized();
    // The lambda keeps its own QString, so the caller's string may be gone by the time the worker
    // runs.
    return QtConcurrent::run([text] { return RopeBridge::create(text); });
}

std::shared_ptr<RopeBridge> EditorNativeApi::ropeFromFile(const QString &path, bool *byteOrderMark)
{
    EditorNativeLib::instance().requireInitialized();
    return std::make_shared<RopeBridge>(RopeFileReader::read(path, RopeTreeBuilder::kBlockBytes, byteOrderMark));
}

std::shared_ptr<LayoutMap> EditorNativeApi::layoutMapNew()
{
    EditorNativeLib::instance().requireInitialized();
    return std::make_shared<LayoutMap>();
}

QFuture<QList<NativeFoldRange>> EditorNativeApi::foldsComputeAll(const std::shared_ptr<RopeBridge> &rope)
{
    EditorNativeLib::instance().requireInitialized();
    // The snapshot shares the tree's nodes, which no edit ever changes.
    RopeTree snapshot = rope->snapshot();
    // Only the snapshot is captured, so the worker does not depend on the caller keeping `rope`.
    return QtConcurrent::run([snapshot] { return TextStructureAnalysis::computeFolds(snapshot); });
}

qint64 EditorNativeApi::foldsFindMatchingBracket(const std::shared_ptr<RopeBridge> &rope, qint32 offset)
{
    EditorNativeLib::instance().requireInitialized();
    return TextStructureAnalysis::matchingBracket(rope->snapshot(), offset);
}

QList<GuideBlock> EditorNativeApi::guidesComputeViewport(const std::shared_ptr<RopeBridge> &rope, quint64 firstLine,
                                                         quint64 lastLine, quint64 unit)
{
    EditorNativeLib::instance().requireInitialized();
    // Capped before the cast to signed: the largest quint64 would otherwise turn into line -1. The
    // unit is capped as well, so 100 is passed on as 64, while 0 goes through unchanged.
    auto clampLine = [](quint64 v) { return qint64(std::min<quint64>(v, quint64(std::numeric_limits<qint32>::max()))); };
    return TextStructureAnalysis::guidesForLines(rope->snapshot(), clampLine(firstLine), clampLine(lastLine),
                                                 qint64(std::min<quint64>(unit, 64)));
}

} // namespace orvane
