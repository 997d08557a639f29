#pragma once

#include "app/publish/publish_section_card_widget.h"

class QLabel;

namespace orvane {

class OrvaneButton;
class PublishMeterBar;

// The usage of a site with a hosting plan: its disk, CPU and memory, and its
// visitor traffic this month. Redrawn on every hosting change.
class PublishUsagePageWidget : public PublishSectionCardWidget {
    Q_OBJECT
public:
    explicit PublishUsagePageWidget(QWidget *parent = nullptr);

    QLabel *storageValue() const { return m_storageValue; }
    QLabel *resourcesLine() const { return m_resources; }
    QLabel *bandwidthValue() const { return m_bandwidthValue; }
    PublishMeterBar *storageMeter() const { return m_storageMeter; }
    PublishMeterBar *bandwidthMeter() const { return m_bandwidthMeter; }
    OrvaneButton *addStorageButton() const { return m_addStorage; }

private:
    void refresh();

    QLabel *m_storageValue;
    PublishMeterBar *m_storageMeter;
    QLabel *m_resources;
    OrvaneButton *m_addStorage;
    QLabel *m_bandwidthValue;
    PublishMeterBar *m_bandwidthMeter;
};

} // namespace orvane
