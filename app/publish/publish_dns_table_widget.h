#pragma once

#include "app/publish/dns_record_model.h"

#include <QList>
#include <QWidget>

namespace orvane {

class OrvaneButton;

// DNS records to add at a DNS host, one box each with a copy action; nothing
// at all for an empty list.
class PublishDnsTableWidget : public QWidget {
    Q_OBJECT
public:
    explicit PublishDnsTableWidget(const QList<DnsRecordModel> &records, QWidget *parent = nullptr);
    const QList<OrvaneButton *> &copyButtons() const { return m_copy; }

private:
    QList<OrvaneButton *> m_copy;
};

} // namespace orvane
