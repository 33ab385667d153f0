#include "capture/RecordableWindow.h"

#include "capture/FloatingPanelStacking.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

QString RecordableWindow::nameFor(const QString &ownerName, const QString &title)
{
    return title.isEmpty() ? ownerName : ownerName + QStringLiteral(" — ") + title;
}

std::vector<RecordableWindow> recordableWindows(const std::vector<WindowInfo> &windows)
{
    std::vector<RecordableWindow> out;
    for (const auto &w : windows) {
        if (w.id == 0 || w.ownWindow || !w.viewable || w.minimized) continue;
        if (!(w.frame.width() >= 80 && w.frame.height() >= 80)) continue;
        switch (w.type) {
        case WindowType::dock:
        case WindowType::desktop:
        case WindowType::menu:
        case WindowType::notification: continue;  // raised layers and desktop elements
        default: break;
        }
        const QString owner = w.ownerName.isEmpty() ? QStringLiteral("App") : w.ownerName;
        out.push_back({w.id, RecordableWindow::nameFor(owner, w.title), owner, w.frame});
    }
    return out;
}

std::optional<uint32_t> preselectedWindow(const std::vector<RecordableWindow> &windows, uint32_t activeWindow)
{
    if (windows.empty()) return std::nullopt;
    for (const auto &w : windows)
        if (w.id == activeWindow) return w.id;
    return windows.front().id;
}

namespace {

// The text of one item: a title of a megabyte is cut to a few hundred
// characters before anything measures it, then elided to the item width.
QString itemText(const QString &name, const QFontMetrics &metrics)
{
    constexpr qsizetype kMeasured = 200;
    const QString cut = name.size() > kMeasured ? name.left(kMeasured) + QChar(0x2026) : name;
    return metrics.elidedText(cut, Qt::ElideRight, WindowChooserDialog::kItemTextWidth);
}

}  // namespace

void listRecordableWindows(QObject *context, std::function<void(std::vector<RecordableWindow>)> done,
                           std::function<std::vector<WindowInfo>()> lister)
{
    if (!lister) lister = [] { return platform::windowList()->windows(); };
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, done = std::move(done), lister = std::move(lister)]() mutable {
        auto result = recordableWindows(lister());
        if (!guard) return;
        QMetaObject::invokeMethod(
            guard.data(), [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard) done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

WindowChooserDialog::WindowChooserDialog(const QString &title, const QString &message, const QString &confirmTitle,
                                         const std::vector<RecordableWindow> &windows, QWidget *parent,
                                         std::optional<uint32_t> preselected)
    : QDialog(parent), m_windows(windows)
{
    setObjectName(QStringLiteral("windowChooser"));
    setWindowTitle(title);
    setModal(true);
    FloatingPanelStacking::markAsQuestion(this);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *info = new QLabel(message, this);
    info->setTextFormat(Qt::PlainText);
    info->setWordWrap(true);
    m_popUp = new QComboBox(this);
    m_popUp->setObjectName(QStringLiteral("windowChooserPopUp"));
    m_popUp->setFixedSize(360, 26);
    m_popUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto *list = qobject_cast<QListView *>(m_popUp->view())) list->setUniformItemSizes(true);
    // Titles come from other programs: plain text only. The items go in at
    // once: one insertion for a thousand windows, not a thousand.
    auto *model = new QStandardItemModel(m_popUp);
    const QFontMetrics metrics(m_popUp->view()->font());
    QList<QStandardItem *> items;
    items.reserve(qsizetype(m_windows.size()));
    int current = 0;
    for (const auto &w : m_windows) {
        auto *item = new QStandardItem(itemText(w.name, metrics));
        item->setData(QVariant::fromValue(w.id), Qt::UserRole);
        item->setEditable(false);
        if (preselected && w.id == *preselected) current = int(items.size());
        items.append(item);
    }
    model->invisibleRootItem()->appendRows(items);
    m_popUp->setModel(model);
    if (!items.isEmpty()) m_popUp->setCurrentIndex(current);
    auto *buttons = new QDialogButtonBox(this);
    m_confirm = buttons->addButton(confirmTitle, QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(QStringLiteral("windowChooserConfirm"));
    m_confirm->setDefault(true);
    auto *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("windowChooserCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(heading);
    layout->addWidget(info);
    layout->addWidget(m_popUp);
    layout->addWidget(buttons);
    // The arrow keys, Home and End pick a window at once.
    m_popUp->setFocus();
}

std::optional<RecordableWindow> WindowChooserDialog::chosenWindow() const
{
    if (result() != QDialog::Accepted || m_popUp->currentIndex() < 0) return std::nullopt;
    const QVariant data = m_popUp->currentData();
    if (!data.isValid()) return std::nullopt;
    const uint32_t id = data.value<uint32_t>();
    for (const auto &w : m_windows)
        if (w.id == id) return w;
    return std::nullopt;
}

void presentWindowChooser(const QString &title, const QString &message, const QString &confirmTitle,
                          const std::vector<RecordableWindow> &windows,
                          std::function<void(const RecordableWindow &)> onChosen, bool deliverLater,
                          std::optional<uint32_t> preselected)
{
    WindowChooserDialog dialog(title, message, confirmTitle, windows, nullptr, preselected);
    dialog.exec();
    const auto chosen = dialog.chosenWindow();
    if (!chosen || !onChosen) return;
    if (deliverLater)
        QTimer::singleShot(0, qApp, [onChosen = std::move(onChosen), w = *chosen] { onChosen(w); });
    else
        onChosen(*chosen);
}
