#include "scrivet/native/editor_native_lib.h"

#include "scrivet/core/scrivet_error.h"
#include "scrivet/native/editor_native_wire.h"
#include "scrivet/native/rope_tree.h"

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace orvane {

EditorNativeLib::EditorNativeLib(std::function<quint64()> coreHash)
    : m_coreHash(coreHash ? std::move(coreHash) : std::function<quint64()>(&EditorNativeWire::coreInterfaceHash))
{
}

EditorNativeLib &EditorNativeLib::instance()
{
    static EditorNativeLib lib;
    return lib;
}

void EditorNativeLib::requireInitialized() const
{
    if (!m_initialized)
        throw ScrivetError(ScrivetError::Kind::NotInitialized, kNotInitializedMessage);
}

QCoro::Task<void> EditorNativeLib::init()
{
    if (m_started)
        throw ScrivetError(ScrivetError::Kind::AlreadyInitialized, kAlreadyInitializedMessage);
    m_started = true;
    const quint64 core = m_coreHash();
    const quint64 binding = EditorNativeWire::bindingInterfaceHash();
    if (core != binding) {
        m_started = false; // a later attempt may find a matching core
        throw ScrivetError(ScrivetError::Kind::State,
                           QStringLiteral("Interface hash of the binding (%1) differs from the text core's (%2)")
                               .arg(binding)
                               .arg(core));
    }
    try {
        // The core's start-up runs on a worker, as every asynchronous core
        // call does: it builds and drops a small tree once so that the
        // allocator paths are warm before the first document opens.
        co_await QtConcurrent::run([] { (void)RopeTree::fromUtf8("scrivet\n").inserted(0, "init"); });
    } catch (...) {
        m_started = false;
        throw;
    }
    m_initialized = true;
}

} // namespace orvane
