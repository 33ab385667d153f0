/*
 * Builds a window-modal form for one text and its style, and hands both back through getters. The
 * starting values are copied into the controls, which from then on hold the only state. Place ends
 * the dialog as accepted and Cancel as rejected; the caller reads draft and style afterwards,
 * while the sheet still exists.
 */
#include "imageeditor/EditorTextSheet.h"

#include "imageeditor/EditorTheme.h"
#include "imageeditor/TextStyleBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EditorTextSheet::EditorTextSheet(bool editing, const QString &draft, const TextStyle &style, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("editorTextSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    const QString title = editing ? QStringLiteral("Edit text") : QStringLiteral("Add text");
    setWindowTitle(title);
    auto *heading = new QLabel(title);
    QFont headline = heading->font();
    headline.setBold(true);
    heading->setFont(headline);
    stack->addWidget(heading);
    // The line edit keeps the text to a single line; a draft passed in for editing appears in full
    // and can be changed in place.
    m_field = new QLineEdit(draft);
    m_field->setObjectName(QStringLiteral("editorTextField"));
    m_field->setAccessibleName(QStringLiteral("editorTextField"));
    m_field->setPlaceholderText(QStringLiteral("Type here…"));
    stack->addWidget(m_field);
    m_styleBar = new TextStyleBar;
    m_styleBar->setStyle(style);
    stack->addWidget(m_styleBar);
    auto *tip = new QLabel(QStringLiteral("Tip: after placing, drag the text to move it, or drag the round handle to rotate."));
    tip->setWordWrap(true);
    tip->setStyleSheet(QStringLiteral("color: %1").arg(EditorTheme::inkMuted().name()));
    stack->addWidget(tip);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    // An auto-default button takes over the default role when it gets the focus. Turning that off
    // leaves the role with Place while the user tabs through the buttons.
    cancel->setAutoDefault(false);
    auto *place = new QPushButton(QStringLiteral("Place"));
    place->setObjectName(QStringLiteral("editorTextCommit"));
    place->setAccessibleName(QStringLiteral("editorTextCommit"));
    place->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(place);
    stack->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(place, &QPushButton::clicked, this, &QDialog::accept);
}

// Returned as typed: spaces are not trimmed and an empty field gives an empty string, so the
// caller decides whether there is anything to place.
QString EditorTextSheet::draft() const { return m_field->text(); }
TextStyle EditorTextSheet::style() const { return m_styleBar->style(); }

void EditorTextSheet::keyPressEvent(QKeyEvent *event)
{
    // Only Cancel and Place close the sheet.
    if (event->key() == Qt::Key_Escape) return;
    // The other keys need the base class, which is where Enter is turned into a click on the
    // default button. QDialog would also reject on Escape, which is why that key returns earlier
    // and does not reach this call.
    QDialog::keyPressEvent(event);
}
