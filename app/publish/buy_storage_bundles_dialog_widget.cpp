/*
 * Runs the purchase dialog for either a hosting plan, with CPU, memory and disk, or version
 * storage, with a size alone. The constructor finds the smallest size that may be chosen and
 * builds the controls once; after that refreshState() brings them in line with the chosen values
 * and the paying flag. Chips, stepper buttons and the text field all write to those shared values,
 * and quote() turns them into an offer or into nothing, which decides the pay button. pay() locks
 * the controls, awaits the checkout and closes the dialog when it succeeds.
 */
#include "app/publish/buy_storage_bundles_dialog_widget.h"

#include "app/billing/billing_period.h"
#include "app/billing/billing_text_label.h"
#include "app/billing/hosting_quota_helper.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/publish_kit.h"
#include "app/publish/publish_meter_bar.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

const QString kSmallestText = QStringLiteral("Already at the smallest size you can keep");

// Digits only, at most three of them.
TextEditingValue acceptGbDigits(const TextEditingValue &oldValue, const TextEditingValue &newValue)
{
    // A refused edit is dropped whole, not shortened: pasting "1234" over "20" leaves "20". Empty
    // text passes, so the field can be cleared while typing.
    if (newValue.text.size() > 3)
        return oldValue;
    for (const QChar c : newValue.text) {
        if (!c.isDigit())
            return oldValue;
    }
    return newValue;
}

// Returns nothing for blank or unreadable text, which lets callers tell a cleared field from a
// typed 0.
std::optional<qint64> parseGb(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString upgradePriceLabel(qint64 current, qint64 value, double pricePerStep)
{
    // Prices just the steps added to the current plan: going from 2 to 4 at 5 dollars a step shows
    // a plus sign and the label for 10. A value below the current one gets an empty text, for
    // which chipRow() adds no note.
    if (value < current)
        return QString();
    if (value == current)
        return QStringLiteral("Current");
    return QStringLiteral("+") + StorageBundlePricingHelper::monthlyPriceLabel(pricePerStep * double(value - current));
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    return billingTextLabel(text, parent, 14, 700, OrvaneColors::text);
}

QLabel *sectionLine(const QString &text, QWidget *parent)
{
    return billingTextLabel(text, parent, 12, 400, OrvaneColors::mutedText);
}

} // namespace

// Called while the base class is being constructed, when the members don't exist yet. The new
// widgets therefore travel out through the parts argument, and the constructor copies them into
// members afterwards.
OrvaneDialogShellOptions BuyStorageBundlesDialogWidget::shellOptions(StorageBundleKind kind, Parts &parts)
{
    parts.content = new QWidget;
    parts.notNow = new OrvaneButton(QStringLiteral("Not now"), ThemeHelper::orvaneDialogCancelButtonStyle());
    // The text stays empty here; refreshState() sets it at the end of construction and after each
    // change.
    parts.pay = new OrvaneButton(QString(), ThemeHelper::instance().darkTheme().filledButton);
    OrvaneDialogShellOptions shell;
    if (kind == StorageBundleKind::hosting) {
        shell.title = QStringLiteral("Published-site disk");
        shell.subtitle = QStringLiteral(
            "CPU, memory, and live-site disk. This is not version-control storage — you can add more disk later.");
        shell.icon = QStringLiteral("dns");
        shell.maxWidth = 480;
    } else {
        shell.title = QStringLiteral("More version storage");
        shell.subtitle = QStringLiteral("Each account includes 200 MB for version control and hosting. Buy a hosting plan "
                                        "to link a custom domain. SSL is included.") +
                         QStringLiteral(" Extra version-control gigabytes are ") +
                         StorageBundlePricingHelper::monthlyPriceLabel(StorageBundlePricingHelper::gitUsdPerGb) +
                         QStringLiteral(" each.");
        shell.icon = QStringLiteral("cloud");
        shell.maxWidth = 440;
    }
    shell.scrollable = true;
    shell.content = parts.content;
    shell.actions = QList<QWidget *>{parts.notNow, parts.pay};
    return shell;
}

// Delegates with a fresh Parts, which gives the base options and the member initialisers of the
// other constructor one object to share.
BuyStorageBundlesDialogWidget::BuyStorageBundlesDialogWidget(StorageBundleKind kind, const ProjectModel &project,
                                                             qint64 storageBytes, QWidget *parent)
    : BuyStorageBundlesDialogWidget(kind, project, storageBytes, parent, Parts{})
{
}

// The base is initialised before the members, so shellOptions() has filled parts by the time
// m_content, m_notNow and m_pay read it. The CPU and memory choices start at the project's current
// plan.
BuyStorageBundlesDialogWidget::BuyStorageBundlesDialogWidget(StorageBundleKind kind, const ProjectModel &project,
                                                             qint64 storageBytes, QWidget *parent, Parts parts)
    : OrvaneDialogShell(shellOptions(kind, parts), parent),
      m_kind(kind),
      m_project(project),
      m_storageBytes(storageBytes),
      m_cpu(project.hostingCpu),
      m_ramGb(project.hostingRamGb),
      m_content(parts.content),
      m_notNow(parts.notNow),
      m_pay(parts.pay)
{
    // The floor depends on the size already bought and on the bytes stored. It is the lower limit
    // for the size chips, the stepper and the normalised text field.
    m_floor = kind == StorageBundleKind::hosting
                  ? StorageBundlePricingHelper::minStorageGb(currentGb(), StorageBundlePricingHelper::includedHostingGb,
                                                             storageBytes)
                  : StorageBundlePricingHelper::gitMinPurchaseGb(currentGb(), storageBytes);
    m_storageGb = m_floor;
    connect(m_notNow, &OrvaneButton::clicked, this, [this] {
        // Outside a modal route there is nothing to close, and the click is ignored.
        if (auto *route = OrvaneModalRoute::of(this))
            route->pop();
    });
    // A click handler can't await a coroutine, so spawn() starts it.
    connect(m_pay, &OrvaneButton::clicked, this, [this] { spawn(pay(), "BuyStorageBundles.pay"); });
    // The order matters: refreshState() uses the text field, its controller and the stepper
    // buttons without null checks, and buildContent() creates them.
    buildContent();
    refreshState();
}

qint64 BuyStorageBundlesDialogWidget::currentGb() const
{
    return m_kind == StorageBundleKind::hosting ? m_project.hostingStorageGb : m_project.gitStorageGb;
}

qint64 BuyStorageBundlesDialogWidget::capBytes(qint64 gb) const
{
    // A negative size counts as zero. The included version-storage allowance isn't a plain
    // multiple of a gigabyte, so that kind asks the pricing helper instead.
    if (m_kind == StorageBundleKind::hosting)
        return std::max<qint64>(gb, 0) * StorageBundlePricingHelper::bytesPerGb;
    return StorageBundlePricingHelper::gitMaxBytes(gb);
}

std::optional<StorageCapacityQuote> BuyStorageBundlesDialogWidget::quote() const
{
    const bool hosting = m_kind == StorageBundleKind::hosting;
    // The current plan goes in first, then the wanted one. CPU and memory can't be chosen for
    // version storage, so 1 and 1 stand in as the wanted values. An empty result means there is
    // nothing to check out.
    return StorageBundlePricingHelper::quoteUpgrade(m_kind, m_project.hostingCpu, m_project.hostingRamGb, currentGb(),
                                                    hosting ? m_cpu : 1, hosting ? m_ramGb : 1, m_storageGb,
                                                    m_storageBytes);
}

// Builds one chip for each value, with an optional note below it, and records it in chips so that
// refreshState() can update it later. Values below the minimum are shown but disabled. The label
// and note functions run during the build alone; choose is copied into each chip's handler.
QWidget *BuyStorageBundlesDialogWidget::chipRow(const QList<qint64> &values, qint64 minimum,
                                                QMap<qint64, OrvaneOptionChip *> &chips,
                                                std::function<QString(qint64)> label,
                                                std::function<QString(qint64)> note, std::function<void(qint64)> choose)
{
    auto *row = new QWidget(m_content);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const qint64 value : values) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        OrvaneOptionChip::Options options;
        options.label = label(value);
        options.enabled = value >= minimum;
        auto *chip = new OrvaneOptionChip(options, [this, value, minimum, choose] {
            // The paying flag is read at the time of the click, since it changes after the chip is
            // built.
            if (!m_paying && value >= minimum)
                choose(value);
        }, row);
        // The value is the key, so the list must hold no duplicates: a second chip with the same
        // value would replace the first in the map, and the first would no longer be refreshed.
        chips.insert(value, chip);
        cell->addWidget(chip);
        const QString sub = note(value);
        if (!sub.isEmpty()) {
            auto *subLabel = billingTextLabel(sub, row, 10, 400, OrvaneColors::faintText);
            subLabel->setMaximumWidth(120);
            cell->addWidget(subLabel);
        }
        cell->addStretch(1);
        layout->addLayout(cell);
    }
    layout->addStretch(1);
    return row;
}

QString BuyStorageBundlesDialogWidget::cpuChipNote(qint64 value) const
{
    // A value that is not among the offered CPU choices gives an empty string.
    return m_cpuNotes.value(value);
}

void BuyStorageBundlesDialogWidget::buildContent()
{
    const bool hosting = m_kind == StorageBundleKind::hosting;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *current = new QHBoxLayout;
    QString plan;
    if (hosting) {
        plan = QString::number(m_project.hostingCpu) + QStringLiteral(" vCPU") + QStringLiteral(" · ") +
               QString::number(m_project.hostingRamGb) + QStringLiteral(" GB RAM") + QStringLiteral(" · ") +
               HostingQuotaHelper::formatBytes(capBytes(currentGb()));
    } else if (currentGb() == 0) {
        // Zero gigabytes bought means the project is on the included allowance, so no monthly
        // price is shown.
        plan = StorageBundlePricingHelper::gitCapLabel(0) + QStringLiteral(" included");
    } else {
        plan = StorageBundlePricingHelper::gitCapLabel(currentGb()) + QStringLiteral(" · ") +
               StorageBundlePricingHelper::monthlyPriceLabel(StorageBundlePricingHelper::gitUsdPerGb *
                                                             double(currentGb()));
    }
    current->addWidget(billingTextLabel(plan, m_content, 13, 600, OrvaneColors::text), 1);
    current->addWidget(billingTextLabel(HostingQuotaHelper::formatBytes(m_storageBytes) + QStringLiteral(" used"),
                                        m_content, 12, 400, OrvaneColors::mutedText));
    column->addLayout(current);

    if (hosting) {
        const qint64 cpu0 = m_project.hostingCpu;
        const qint64 ram0 = m_project.hostingRamGb;
        // The notes must be stored before the chip row is built, because its note function reads
        // them from this map.
        for (const qint64 value : StorageBundlePricingHelper::cpuChoices(cpu0))
            m_cpuNotes.insert(value, upgradePriceLabel(cpu0, value, StorageBundlePricingHelper::cpuUsd));
        column->addWidget(sectionTitle(QStringLiteral("CPU"), m_content));
        column->addWidget(sectionLine(QStringLiteral("More cores keep published Flutter web snappy."), m_content));
        column->addWidget(chipRow(
            StorageBundlePricingHelper::cpuChoices(cpu0), cpu0, m_cpuChips,
            [](qint64 v) { return QString::number(v) + QStringLiteral(" vCPU"); },
            [this](qint64 v) { return m_cpuNotes.value(v); },
            [this](qint64 v) {
                m_cpu = v;
                refreshState();
            }));
        column->addWidget(sectionTitle(QStringLiteral("Memory"), m_content));
        column->addWidget(sectionLine(QStringLiteral("RAM for bigger sites and more traffic."), m_content));
        column->addWidget(chipRow(
            StorageBundlePricingHelper::ramChoices(ram0), ram0, m_ramChips,
            [](qint64 v) { return QString::number(v) + QStringLiteral(" GB"); },
            [ram0](qint64 v) { return upgradePriceLabel(ram0, v, StorageBundlePricingHelper::ramUsdPerGb); },
            [this](qint64 v) {
                m_ramGb = v;
                refreshState();
            }));
    }

    column->addWidget(sectionTitle(hosting ? QStringLiteral("Published-site disk") : QStringLiteral("Size"), m_content));
    column->addWidget(sectionLine(hosting ? QStringLiteral("Disk for this project's live files. Not version-control "
                                                           "storage — you can add more later.")
                                          : QStringLiteral("Pick a size or type gigabytes."),
                                  m_content));
    const qint64 gb0 = currentGb();
    const qint64 floor = m_floor;
    column->addWidget(chipRow(
        hosting ? StorageBundlePricingHelper::hostingStorageChoices(gb0) : StorageBundlePricingHelper::gitStorageChoices(),
        floor, m_sizeChips, [](qint64 v) { return QString::number(v) + QStringLiteral(" GB"); },
        [hosting, gb0, floor](qint64 v) {
            // The floor is checked first, so a size too small shows the reason instead of a price.
            // Above it the kinds differ: with 2 GB now and a 5 GB chip, hosting prices the 3 GB
            // added, while version storage prices all 5 GB.
            if (v < floor)
                return kSmallestText;
            if (hosting)
                return upgradePriceLabel(gb0, v, StorageBundlePricingHelper::diskUsdPerGb);
            return StorageBundlePricingHelper::monthlyPriceLabel(StorageBundlePricingHelper::gitUsdPerGb * double(v));
        },
        [this](qint64 v) { setStorageGb(v); }));

    auto *picker = new QFrame(m_content);
    picker->setObjectName(QStringLiteral("storageSizePicker"));
    picker->setStyleSheet(QStringLiteral("#storageSizePicker { background: #1F2230; border: 1px solid "
                                         "rgba(213,210,208,43); border-radius: 12px; }"));
    auto *pickerColumn = new QVBoxLayout(picker);
    pickerColumn->setContentsMargins(14, 12, 14, 12);
    pickerColumn->setSpacing(8);
    if (hosting) {
        const qint64 cap = capBytes(gb0);
        pickerColumn->addWidget(billingTextLabel(HostingQuotaHelper::formatBytes(m_storageBytes) + QStringLiteral(" of ") +
                                                     HostingQuotaHelper::formatBytes(cap) + QStringLiteral(" in use"),
                                                 picker, 12, 400, OrvaneColors::mutedText));
        // A plan without disk gets an empty meter instead of a division by zero.
        pickerColumn->addWidget(new PublishMeterBar(cap > 0 ? double(m_storageBytes) / double(cap) : 0.0, picker));
        // Created for hosting alone, which is why refreshState() tests the pointer before using
        // it.
        m_newSize = billingTextLabel(QString(), picker, 12, 600, OrvaneColors::text);
        pickerColumn->addWidget(m_newSize);
    }
    auto *stepper = new QHBoxLayout;
    stepper->setSpacing(8);
    m_minus = new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle(), picker);
    m_minus->setIconName(QStringLiteral("remove"));
    // Both stepper buttons go through setStorageGb(), whose clamping keeps a step within the
    // allowed range.
    connect(m_minus, &OrvaneButton::clicked, this, [this] { setStorageGb(m_storageGb - 1); });
    m_gbController = new OrvaneTextController(QString::number(m_floor), this);
    m_field = new OrvaneTextField(m_gbController, picker);
    m_field->setMaxLines(1).setInputFormatters({acceptGbDigits});
    m_field->editor()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Typing updates the size but leaves the text alone. Submitting or finishing the edit
    // normalises the text as well.
    connect(m_field, &OrvaneTextField::changed, this, &BuyStorageBundlesDialogWidget::onGbTextChanged);
    connect(m_field, &OrvaneTextField::submitted, this, [this] { normalizeGbField(); });
    connect(m_field, &OrvaneTextField::editingComplete, this, [this] { normalizeGbField(); });
    m_plus = new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle(), picker);
    m_plus->setIconName(QStringLiteral("add"));
    m_plus->setToolTip(QStringLiteral("More storage"));
    connect(m_plus, &OrvaneButton::clicked, this, [this] { setStorageGb(m_storageGb + 1); });
    stepper->addWidget(m_minus);
    stepper->addWidget(m_field, 1);
    stepper->addWidget(m_plus);
    pickerColumn->addLayout(stepper);
    column->addWidget(picker);

    column->addWidget(billingTextLabel(hosting ? QStringLiteral("Published-site disk only goes up. After you buy more, "
                                                                "you cannot go back. This is not version-control storage.")
                                               : QStringLiteral("You can add more later, not less."),
                                       m_content, 11, 400, OrvaneColors::faintText));
}

// With a floor of 3, typing 2 gives "Keep at least 3 GB". A blank field gives no error, because
// the user may be about to type a new number.
std::optional<QString> BuyStorageBundlesDialogWidget::fieldError() const
{
    const std::optional<qint64> typed = parseGb(m_gbController->text());
    if (typed && *typed < m_floor)
        return QStringLiteral("Keep at least ") + QString::number(m_floor) + QStringLiteral(" GB");
    return std::nullopt;
}

void BuyStorageBundlesDialogWidget::onGbTextChanged(const QString &text)
{
    // The lower bound is 0, not the floor, and the text isn't rewritten. With a floor of 5, a user
    // typing "12" passes through "1"; raising that to 5 at once would spoil the entry. Blank text
    // keeps the last size.
    if (const std::optional<qint64> typed = parseGb(text))
        m_storageGb = std::clamp<qint64>(*typed, 0, StorageBundlePricingHelper::maxStorageGb);
    refreshState();
}

void BuyStorageBundlesDialogWidget::setStorageGb(qint64 gb)
{
    // Every choice made by chip or stepper ends here. std::clamp needs m_floor to be no greater
    // than maxStorageGb.
    m_storageGb = std::clamp<qint64>(gb, m_floor, StorageBundlePricingHelper::maxStorageGb);
    // The text has to follow before the refresh, since fieldError() reads the field. After typing
    // 2 with a floor of 3, choosing the 5 GB chip would otherwise still show the error for 2.
    syncGbField();
    refreshState();
}

void BuyStorageBundlesDialogWidget::syncGbField()
{
    const QString text = QString::number(m_storageGb);
    // Equal text is left untouched, so the cursor stays where the user put it.
    if (m_gbController->text() == text)
        return;
    // The cursor goes behind the last digit, at position 2 for "12".
    m_gbController->setValue(TextEditingValue{text, TextSelection::collapsed(int(text.size())), {}});
}

void BuyStorageBundlesDialogWidget::normalizeGbField()
{
    // With a floor of 3, a blank field and a typed 1 both become 3, and a number above the maximum
    // is lowered to it.
    setStorageGb(parseGb(m_gbController->text()).value_or(m_floor));
}

void BuyStorageBundlesDialogWidget::refreshState()
{
    const bool hosting = m_kind == StorageBundleKind::hosting;
    // Selects the chip whose value is chosen and disables those below the minimum, or the whole
    // row while paying. For version storage the CPU and memory maps are empty, so those two calls
    // do nothing.
    const auto mark = [this](const QMap<qint64, OrvaneOptionChip *> &chips, qint64 chosen, qint64 minimum) {
        for (auto it = chips.begin(); it != chips.end(); ++it) {
            it.value()->setSelected(it.key() == chosen);
            it.value()->setChipEnabled(!m_paying && it.key() >= minimum);
        }
    };
    mark(m_cpuChips, m_cpu, m_project.hostingCpu);
    mark(m_ramChips, m_ramGb, m_project.hostingRamGb);
    mark(m_sizeChips, m_storageGb, m_floor);

    FieldDecoration decoration = ThemeHelper::instance().darkTheme().inputDecoration;
    decoration.suffixText = QStringLiteral("GB");
    decoration.errorText = fieldError();
    m_field->setDecoration(decoration);
    m_field->setEnabled(!m_paying);
    // A typed size can lie below the floor, in which case minus is disabled but plus still works:
    // from 1 with a floor of 5, plus asks for 2 and setStorageGb() raises it to 5.
    m_minus->setEnabled(!m_paying && m_storageGb > m_floor);
    m_minus->setToolTip(m_storageGb > m_floor ? QStringLiteral("Less storage") : kSmallestText);
    m_plus->setEnabled(!m_paying && m_storageGb < StorageBundlePricingHelper::maxStorageGb);
    if (m_newSize)
        m_newSize->setText(QStringLiteral("New size  ") + HostingQuotaHelper::formatBytes(capBytes(m_storageGb)));

    m_notNow->setEnabled(!m_paying);
    const std::optional<StorageCapacityQuote> offer = quote();
    if (m_paying) {
        // Paying is tested first, so the progress text shows whether or not there is an offer. The
        // branches after the missing-offer case can then read the offer.
        m_pay->setText(QStringLiteral("Starting checkout…"));
    } else if (!offer) {
        m_pay->setText(hosting ? QStringLiteral("Choose more CPU, RAM, or disk") : QStringLiteral("Choose a larger size"));
    } else if (hosting || offer->chargeUsd == offer->monthlyTotalUsd) {
        // Reached for hosting, and for version storage when today's charge equals the monthly
        // total, so the amount can be labelled as a monthly price.
        m_pay->setText(QStringLiteral("Checkout · ") + StorageBundlePricingHelper::monthlyPriceLabel(offer->chargeUsd));
    } else {
        // Here the charge differs from the monthly total. With 4 dollars due now and 9 a month in
        // total, the button shows the 4 followed by "today".
        m_pay->setText(QStringLiteral("Checkout · ") + BillingConstantsHelper::formatUsd(offer->chargeUsd) +
                       QStringLiteral(" today"));
    }
    m_pay->setEnabled(offer && !m_paying);
}

QCoro::Task<void> BuyStorageBundlesDialogWidget::pay()
{
    // A second click while a checkout runs must not start another one.
    if (m_paying)
        co_return;
    // The field may still hold a half-finished entry. Normalising first means the quote matches
    // the number the user sees: "2" with a floor of 4 is quoted as 4.
    normalizeGbField();
    const std::optional<StorageCapacityQuote> offer = quote();
    if (!offer)
        co_return;
    // The dialog can be destroyed while the checkout is awaited. This guarded pointer turns null
    // then, and it must be checked before any member is touched again.
    const QPointer<BuyStorageBundlesDialogWidget> self(this);
    m_paying = true;
    refreshState();
    // The quoted values are sent rather than the chosen members, so the checkout gets the same
    // plan that the offer priced.
    QCoro::Task<std::optional<QString>> buying = appContainer().read<ControllerHosting>().startStorageBundleCheckout(
        QPointer<QWidget>(this), offer->cpu, m_kind, m_project, offer->ramGb, offer->storageGb);
    const std::optional<QString> failure = co_await std::move(buying);
    if (!self)
        co_return;
    // Unlocks the controls for both outcomes.
    m_paying = false;
    refreshState();
    if (failure) {
        // A returned text means failure. The dialog stays open with its choices intact, so the
        // user can try again.
        publishSnackBar(this, *failure);
        co_return;
    }
    // The message is posted before the route is popped, while this dialog can still serve as its
    // context.
    publishSnackBar(this, m_kind == StorageBundleKind::hosting ? QStringLiteral("This project's hosting plan is upgraded.")
                                                               : QStringLiteral("This project has more version storage."));
    if (auto *route = OrvaneModalRoute::of(this))
        route->pop();
}

// Project and context are taken by value, because a coroutine can outlive the references its
// caller passed.
QCoro::Task<void> showBuyStorageBundlesDialog(QPointer<QWidget> context, StorageBundleKind kind, ProjectModel project,
                                              qint64 storageBytes)
{
    // If the context widget is already gone, the task completes without showing anything.
    if (!context)
        co_return;
    // The builder holds its own copies of the arguments and ignores the route it is given; the
    // dialog finds its route through OrvaneModalRoute::of() when it needs to close.
    const DialogBuilder builder = [kind, project, storageBytes](OrvaneModalRoute *) -> QWidget * {
        return new BuyStorageBundlesDialogWidget(kind, project, storageBytes);
    };
    AppDialogOptions options;
    options.routeSettings = QStringLiteral("/BuyStorageBundlesDialog");
    QCoro::Task<std::optional<QVariant>> showing = showAppDialog(context.data(), builder, options);
    // The dialog's result is discarded, so callers learn nothing here about whether a purchase was
    // made.
    co_await std::move(showing);
}

} // namespace orvane
