#include "app/pages/settings/AboutTab.h"

#include "app/shell/AppVersion.h"
#include "app/pages/PageStyle.h"
#include "app/pages/settings/SettingsView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pagestyle;

QString AboutTab::versionText()
{
    const auto [version, build] = appVersionAndBuild();
    return QStringLiteral("Version %1 (%2)").arg(version, build);
}

AboutTab::AboutTab(SettingsView &view, QWidget *parent) : QWidget(parent)
{
    identify(this, QStringLiteral("settingsAbout"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(16);
    column->addWidget(label(QStringLiteral("Vellumark"), systemFont(28, QFont::Bold), ThemePalette::ink()));
    column->addWidget(label(QStringLiteral("Capture. Record. Arrange."), systemFont(13), ThemePalette::accent()));
    auto *publisher = label(QStringLiteral("Corvanta"), systemFont(13), ThemePalette::inkMuted());
    identify(publisher, QStringLiteral("settingsAboutPublisher"));
    column->addWidget(publisher);
    auto *version = label(versionText(), systemFont(12), ThemePalette::inkMuted());
    version->setObjectName(QStringLiteral("settingsAboutVersion"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(version);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    const std::pair<LegalDocument, QString> docs[] = {{LegalDocument::disclaimer, QStringLiteral("Disclaimer")},
                                                      {LegalDocument::eula, QStringLiteral("EULA")},
                                                      {LegalDocument::privacy, QStringLiteral("Privacy")}};
    for (const auto &[document, title] : docs) {
        auto *button = new QPushButton(title);
        button->setObjectName(QStringLiteral("settingsLegal-") + legal::rawValue(document));
        connect(button, &QPushButton::clicked, this, [&view, document] { view.openLegalDocument(document); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
}
