/*
 * Turns the update driver's results into message boxes. The constructor connects the driver's two
 * signals: a finished check ends in silence, a note or an offer, and accepting the offer calls
 * back into the driver, whose download result arrives later through the second signal. Boxes open
 * without blocking and delete themselves on closing, so no pointer to one is kept.
 */
#include "updates/UpdatePrompter.h"

#include "platform/FileManager.h"
#include "updates/DirectUpdateDriver.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace updates {

namespace {
// Feed titles and paths come from outside: every line of a note is shown as
// written, never as markup (no styling, links or pictures it names). A
// message box gives its informative line a label of its own, made when that
// text is set, which does not follow setTextFormat.
void showAsPlainText(QMessageBox *box)
{
    // The search finds the labels that exist at this moment, so callers must set the informative
    // text before calling.
    for (QLabel *label : box->findChildren<QLabel *>()) label->setTextFormat(Qt::PlainText);
}
}  // namespace

UpdatePrompter::UpdatePrompter(DirectUpdateDriver &driver, std::function<QWidget *()> window, QObject *parent)
    : QObject(parent), m_driver(driver), m_window(std::move(window)), m_reveal([](const QString &path) { filemanager::reveal(path); })
{
    connect(&driver, &DirectUpdateDriver::checkFinished, this, &UpdatePrompter::onCheck);
    connect(&driver, &DirectUpdateDriver::downloadFinished, this, &UpdatePrompter::onDownload);
}

void UpdatePrompter::note(const QString &objectName, const QString &title, const QString &text, bool warning)
{
    // The parent window is asked for anew with each note; without a function, or with a null
    // window, the box stands alone.
    auto *box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title, title,
                                QMessageBox::Ok, m_window ? m_window() : nullptr);
    box->setObjectName(objectName);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(text);
    showAsPlainText(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void UpdatePrompter::onCheck(const UpdateCheckResult &result)
{
    using Kind = UpdateCheckResult::Kind;
    if (result.kind == Kind::failed) {
        if (result.userInitiated) note(QStringLiteral("updateCheckFailed"), QStringLiteral("Update check failed"),
                                       result.message, true);
        return;
    }
    if (result.kind == Kind::upToDate) {
        if (result.userInitiated)
            note(QStringLiteral("updateUpToDate"), QStringLiteral("You’re up to date"),
                 QStringLiteral("Vellumark %1 is the newest version available.").arg(m_driver.runningVersion()), false);
        return;
    }
    // The remaining kind must carry an item, which is dereferenced here. It is copied because the
    // click handler runs after this call has returned, when the result may be gone.
    const AppcastItem item = *result.item;
    // The two-argument arg() fills both places in one pass, so a "%2" inside the feed's version
    // text is not replaced in turn.
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("A new version of Vellumark is available"),
                                QStringLiteral("Vellumark %1 is available — you have %2.")
                                    .arg(item.version, m_driver.runningVersion()),
                                QMessageBox::NoButton, m_window ? m_window() : nullptr);
    box->setObjectName(QStringLiteral("updateOffer"));
    box->setTextFormat(Qt::PlainText);
    QString details = QStringLiteral(
        "The download is checked against Corvanta's signature before it is kept. "
        "Nothing is installed for you.");
    if (!item.title.isEmpty()) details = item.title + QStringLiteral("\n\n") + details;
    box->setInformativeText(details);
    showAsPlainText(box);
    QPushButton *download = box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    download->setObjectName(QStringLiteral("updateDownloadButton"));
    box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(download);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Any other button just closes the box. The refusal is not stored, so a later check can offer
    // the same version again.
    connect(box, &QMessageBox::buttonClicked, this, [this, download, item](QAbstractButton *clicked) {
        if (clicked == download) m_driver.download(item);
    });
    box->open();
}

void UpdatePrompter::onDownload(const UpdateDownloadResult &result)
{
    // The result holds either a path or an error: error() is read only in this branch, the path
    // only after it.
    if (!result.file) {
        note(QStringLiteral("updateDownloadRefused"), QStringLiteral("The update was not kept"),
             downloadErrorText(result.file.error()), true);
        return;
    }
    // An empty function given to setRevealer skips this step; the note below still tells the path.
    if (m_reveal) m_reveal(*result.file);
    note(QStringLiteral("updateDownloaded"), QStringLiteral("Vellumark %1 is downloaded").arg(result.item.version),
         QStringLiteral("Its signature was verified. It is kept at %1").arg(*result.file), false);
}

}  // namespace updates
