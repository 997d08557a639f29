#pragma once

#include "app/platform/backend/transaction.h"

#include <memory>
#include <string>

namespace orvane {

struct HostedStoreChannel;

// One attempt of a transaction at the hosted service: begun with its first
// read or its commit (as a retry of the attempt refused before it), its reads
// and commit carry its id, and an attempt left without a commit is rolled
// back.
class HostedTransaction final : public Transaction {
public:
    explicit HostedTransaction(std::shared_ptr<HostedStoreChannel> channel);
    ~HostedTransaction() override;

    QCoro::Task<DocumentSnapshot> get(QString documentPath) override;

protected:
    QCoro::Task<void> commit() override;

private:
    QCoro::Task<void> begin();

    std::shared_ptr<HostedStoreChannel> m_channel;
    std::string m_id;
    bool m_finished = false;
};

} // namespace orvane
