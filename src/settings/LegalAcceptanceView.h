#pragma once
#include "settings/LegalDocument.h"
#include "settings/SettingsColors.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class SegmentedPicker;
class SettingsStore;

// The first-run gate: the three documents, the agree box and Continue.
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
    QString shownText() const;

private:
    void refresh();
    void accept();

    SettingsStore &m_defaults;
    std::function<void()> m_onAccept;
    QString m_resourceRoot;
    LegalDocument m_selected = LegalDocument::disclaimer;
    bool m_didOpenDisclaimer = false;
    SegmentedPicker *m_segments = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QCheckBox *m_agree = nullptr;
    QPushButton *m_continue = nullptr;
};
