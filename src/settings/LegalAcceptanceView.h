#pragma once
#include "settings/LegalDocument.h"
#include "settings/SettingsColors.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class LegalDocumentView;
class QPushButton;
class SegmentedPicker;
class SettingsStore;

// The first-run gate: the three documents, the agree box and Continue. The
// agree box has the keyboard when the gate comes up: Space ticks it, Tab
// goes on to Continue and Enter presses it.
class LegalAcceptanceView : public QWidget {
    Q_OBJECT
public:
    LegalAcceptanceView(SettingsStore &defaults, std::function<void()> onAccept, QWidget *parent = nullptr,
                        const SettingsColors &colors = {}, const QString &resourceRoot = QStringLiteral(":/"));

    LegalDocument selectedDoc() const { return m_selected; }
    void setSelectedDoc(LegalDocument d);
    bool didOpenDisclaimer() const { return m_didOpenDisclaimer; }
    bool agreed() const;
    void setAgreed(bool on);
    bool canContinue() const;
    // The shown document's text as read from its file (its Markdown).
    QString shownText() const;
    // The shown document as the user reads it, as plain text.
    QString renderedText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void accept();

    SettingsStore &m_defaults;
    std::function<void()> m_onAccept;
    QString m_resourceRoot;
    LegalDocument m_selected = LegalDocument::disclaimer;
    bool m_didOpenDisclaimer = false;
    SegmentedPicker *m_segments = nullptr;
    LegalDocumentView *m_text = nullptr;
    QCheckBox *m_agree = nullptr;
    QPushButton *m_continue = nullptr;
    bool m_focusPlaced = false;
};
