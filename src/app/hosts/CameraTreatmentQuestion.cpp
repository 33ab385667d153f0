/*
 * Builds a message box on the heap and shows it without blocking, so the function returns before
 * anything is chosen. The choice comes back later through the callback, once, when the box
 * finishes.
 */
#include "app/hosts/CameraTreatmentQuestion.h"

#include <QMessageBox>
#include <QPushButton>

void askRecordCameraAsIs(const QString &treatment, const QString &why, std::function<void(bool)> answer)
{
    auto *box = new QMessageBox;
    // Nothing else owns the box, so closing it is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("cameraTreatmentQuestion"));
    box->setWindowTitle(QStringLiteral("Camera Background"));
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("“%1” can’t be drawn, so the camera would be recorded as-is, background and all.")
                     .arg(treatment));
    box->setInformativeText(why);
    QPushButton *asIs = box->addButton(QStringLiteral("&Record Camera As-Is"), QMessageBox::AcceptRole);
    QPushButton *dont = box->addButton(QStringLiteral("&Don’t Record"), QMessageBox::RejectRole);
    box->setDefaultButton(dont);
    box->setEscapeButton(dont);
    // Only the as-is button gives true; the other button, Escape and the window's close button
    // give false. `answer` is called unchecked, so it must not be empty.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, asIs, answer = std::move(answer)](int) { answer(box->clickedButton() == asIs); });
    box->show();
    box->raise();
    box->activateWindow();
}
