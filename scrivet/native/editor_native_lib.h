#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// One-time set-up of the text core for the process. The core is linked in,
// so nothing is loaded from disk; init checks the interface hash, then runs
// the core's own start-up on a worker.
class EditorNativeLib {
public:
    static inline const QString kAlreadyInitializedMessage =
        QStringLiteral("Should not initialize the scrivet text core twice");
    static inline const QString kNotInitializedMessage =
        QStringLiteral("The scrivet text core is not initialized; call EditorNativeLib.init first");

    // `coreHash` stands for the core's reported hash (tests pass a wrong one).
    explicit EditorNativeLib(std::function<quint64()> coreHash = {});

    static EditorNativeLib &instance();

    QCoro::Task<void> init();
    bool isInitialized() const { return m_initialized; }
    // Throws the not-initialised error.
    void requireInitialized() const;

private:
    std::function<quint64()> m_coreHash;
    bool m_started = false;
    bool m_initialized = false;
};

} // namespace orvane
