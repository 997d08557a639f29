/*
 * Lets the user pick a bigger size for one project and pay for it. The choice is held as plain
 * numbers in m_cpu, m_ramGb and m_storageGb, picked through chips or, for storage, through a
 * number field with minus and plus buttons. quote() and pay() take no arguments, so they work from
 * that held choice and not from what a caller passes in.
 */
#pragma once

#include "app/billing/storage_bundle_kind.h"
#include "app/billing/storage_bundle_pricing_helper.h"
#include "app/project/project_model.h"
#include "app/ui/orvane_dialog_shell.h"

#include <QMap>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace orvane {

class OrvaneButton;
class OrvaneOptionChip;
class OrvaneTextController;
class OrvaneTextField;

// Buys more capacity of one kind for a project: version storage, or the
// published site's CPU, memory and disk. Sizes only grow.
class BuyStorageBundlesDialogWidget : public OrvaneDialogShell {
    Q_OBJECT
public:
    BuyStorageBundlesDialogWidget(StorageBundleKind kind, const ProjectModel &project, qint64 storageBytes,
                                  QWidget *parent = nullptr);

    qint64 chosenCpu() const { return m_cpu; }
    qint64 chosenRamGb() const { return m_ramGb; }
    qint64 chosenStorageGb() const { return m_storageGb; }
    qint64 floorGb() const { return m_floor; }
    // Empty when there is no quote to give, so callers must test it before they read a price.
    std::optional<StorageCapacityQuote> quote() const;
    bool isPaying() const { return m_paying; }

    OrvaneButton *payButton() const { return m_pay; }
    OrvaneButton *notNowButton() const { return m_notNow; }
    OrvaneButton *minusButton() const { return m_minus; }
    OrvaneButton *plusButton() const { return m_plus; }
    OrvaneTextField *sizeField() const { return m_field; }
    // The field's error line ("Keep at least 10 GB"), or none.
    std::optional<QString> fieldError() const;
    // A value without a chip gives a null pointer, because QMap::value returns a
    // default-constructed one for a missing key. ramChip and sizeChip behave the same way.
    OrvaneOptionChip *cpuChip(qint64 value) const { return m_cpuChips.value(value); }
    OrvaneOptionChip *ramChip(qint64 value) const { return m_ramChips.value(value); }
    OrvaneOptionChip *sizeChip(qint64 value) const { return m_sizeChips.value(value); }
    // In ascending order whatever order the chips were added in, since QMap keeps its keys sorted.
    QList<qint64> cpuValues() const { return m_cpuChips.keys(); }
    // The sub-line under a chip ("+$6/month", "Current").
    QString cpuChipNote(qint64 value) const;

    void setStorageGb(qint64 gb);
    void normalizeGbField();
    QCoro::Task<void> pay();

private:
    // Carries widgets made while the base class options are being put together, when this object's
    // own members do not exist yet, over to the private constructor.
    struct Parts {
        QWidget *content = nullptr;
        OrvaneButton *notNow = nullptr;
        OrvaneButton *pay = nullptr;
    };
    BuyStorageBundlesDialogWidget(StorageBundleKind kind, const ProjectModel &project, qint64 storageBytes,
                                  QWidget *parent, Parts parts);
    // Static because it has to run before the base class is constructed. Widgets it creates are
    // handed back through parts.
    static OrvaneDialogShellOptions shellOptions(StorageBundleKind kind, Parts &parts);

    void buildContent();
    void onGbTextChanged(const QString &text);
    void syncGbField();
    void refreshState();
    qint64 currentGb() const;
    qint64 capBytes(qint64 gb) const;
    QWidget *chipRow(const QList<qint64> &values, qint64 minimum, QMap<qint64, OrvaneOptionChip *> &chips,
                     std::function<QString(qint64)> label, std::function<QString(qint64)> note,
                     std::function<void(qint64)> choose);

    StorageBundleKind m_kind;
    ProjectModel m_project;
    // In bytes, while m_floor, m_ramGb and m_storageGb count GB.
    qint64 m_storageBytes;
    qint64 m_floor;
    qint64 m_cpu;
    qint64 m_ramGb;
    qint64 m_storageGb;
    bool m_paying = false;

    // These three have no default because they come from Parts; the widget pointers after them
    // start null.
    QWidget *m_content;
    OrvaneButton *m_notNow;
    OrvaneButton *m_pay;
    OrvaneButton *m_minus = nullptr;
    OrvaneButton *m_plus = nullptr;
    OrvaneTextController *m_gbController = nullptr;
    OrvaneTextField *m_field = nullptr;
    QLabel *m_newSize = nullptr;
    QMap<qint64, OrvaneOptionChip *> m_cpuChips;
    QMap<qint64, OrvaneOptionChip *> m_ramChips;
    QMap<qint64, OrvaneOptionChip *> m_sizeChips;
    QMap<qint64, QString> m_cpuNotes;
};

// Shows the dialog over `context`; completes when it closes.
QCoro::Task<void> showBuyStorageBundlesDialog(QPointer<QWidget> context, StorageBundleKind kind, ProjectModel project,
                                              qint64 storageBytes);

} // namespace orvane
