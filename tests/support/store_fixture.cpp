/*
 * Puts an in-memory store behind BackendApp and lets tests use the store's tasks as plain blocking
 * calls, by way of runTask().
 */
#include "tests/support/store_fixture.h"

#include "app/platform/backend/backend_app.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

namespace orvane::test {

StoreFixture::StoreFixture() : m_store(EmbeddedDocumentStore::openInMemory())
{
    // The reset has to come before the install, or it would undo it.
    BackendApp::reset();
    BackendApp::installDocumentStore(m_store);
}

StoreFixture::~StoreFixture() { BackendApp::reset(); }

void StoreFixture::put(const QString &documentPath, const QVariantMap &data)
{
    runTask(m_store->set(documentPath, data));
}

std::optional<QVariantMap> StoreFixture::read(const QString &documentPath)
{
    const DocumentSnapshot snapshot = runTask(m_store->get(documentPath));
    // A missing document and one without fields stay apart: the first gives none, the second an
    // empty map.
    if (!snapshot.exists)
        return std::nullopt;
    return snapshot.data;
}

void StoreFixture::deliver() { processEvents(3); }

std::optional<StoreCode> storeCodeThrownBy(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const StoreError &e) {
        return e.code();
    }
    return std::nullopt;
}

} // namespace orvane::test
