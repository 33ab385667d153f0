#include "capture/RecordableWindow.h"

#include "capture/FloatingPanelStacking.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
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
        if (w.id == 0 || !w.viewable || w.minimized) continue;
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
                                         const std::vector<RecordableWindow> &windows, QWidget *parent)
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
    // Titles come from other programs: plain text only.
    for (const auto &w : m_windows) m_popUp->addItem(w.name, QVariant::fromValue(w.id));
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
                          std::function<void(const RecordableWindow &)> onChosen, bool deliverLater)
{
    WindowChooserDialog dialog(title, message, confirmTitle, windows);
    dialog.exec();
    const auto chosen = dialog.chosenWindow();
    if (!chosen || !onChosen) return;
    if (deliverLater)
        QTimer::singleShot(0, qApp, [onChosen = std::move(onChosen), w = *chosen] { onChosen(w); });
    else
        onChosen(*chosen);
}
