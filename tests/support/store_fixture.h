#pragma once

#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/store_error.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace orvane::test {

// An in-memory embedded document store, installed as the back-end app's
// store for the fixture's lifetime (the app is reset afterwards).
class StoreFixture {
public:
    StoreFixture();
    ~StoreFixture();
    StoreFixture(const StoreFixture &) = delete;
    StoreFixture &operator=(const StoreFixture &) = delete;

    EmbeddedDocumentStore &store() { return *m_store; }
    const std::shared_ptr<EmbeddedDocumentStore> &shared() const { return m_store; }

    // Replaces a document; a failure throws.
    void put(const QString &documentPath, const QVariantMap &data);
    // A document's fields, or none when it does not exist.
    std::optional<QVariantMap> read(const QString &documentPath);

    // Lets queued listener calls run.
    static void deliver();

private:
    std::shared_ptr<EmbeddedDocumentStore> m_store;
};

// The code of the StoreError that `fn` throws; none when it throws nothing.
// Other exceptions pass through.
std::optional<StoreCode> storeCodeThrownBy(const std::function<void()> &fn);

} // namespace orvane::test
