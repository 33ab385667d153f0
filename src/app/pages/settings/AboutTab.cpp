/*
 * Builds the About tab from top to bottom in its constructor and keeps no state of its own. The
 * version and build numbers go to the update section, which works with the shared update
 * coordinator. Legal documents are opened by the settings view passed in, while the third-party
 * notices get a dialog created here on demand.
 */
#include "app/pages/settings/AboutTab.h"
#include "app/look/UpdateViewTheme.h"

#include "app/coordinator/AppVersion.h"
#include "app/look/PageStyle.h"
#include "app/pages/settings/SettingsView.h"
#include "app/pages/settings/ThirdPartyNotices.h"
#include "updates/UpdateCoordinator.h"
#include "updates/UpdateSettingsSection.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pagestyle;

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
    // The version, the last check and the update controls.
    const auto [version, build] = appVersionAndBuild();
    column->addWidget(
        new updates::UpdateSettingsSection(updates::UpdateCoordinator::shared(), version, build, updateViewColors()));

    auto *licence = label(QStringLiteral("Vellumark is free software under the GNU General Public License, version 3 "
                                         "or any later version. It comes with no warranty."),
                          systemFont(12), ThemePalette::inkMuted());
    licence->setWordWrap(true);
    identify(licence, QStringLiteral("settingsAboutLicence"));
    column->addWidget(licence);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    const std::pair<LegalDocument, QString> docs[] = {{LegalDocument::disclaimer, QStringLiteral("Disclaimer")},
                                                      {LegalDocument::eula, QStringLiteral("EULA")},
                                                      {LegalDocument::privacy, QStringLiteral("Privacy")}};
    for (const auto &[document, title] : docs) {
        auto *button = new QPushButton(title);
        button->setObjectName(QStringLiteral("settingsLegal-") + legal::rawValue(document));
        // The document is copied into the handler because the loop variable is gone by the time of
        // a click. The view is held by reference, so it has to outlive these buttons.
        connect(button, &QPushButton::clicked, this, [&view, document] { view.openLegalDocument(document); });
        buttons->addWidget(button);
    }
    auto *notices = new QPushButton(QStringLiteral("Third-party notices"));
    notices->setObjectName(QStringLiteral("settingsThirdPartyNotices"));
    connect(notices, &QPushButton::clicked, this, [this] {
        // window() is asked at the click, when the tab already sits in its final top-level window,
        // so the sheet belongs to that one.
        auto *sheet = new ThirdPartyNoticesSheet(window());
        // open() returns at once, so the sheet must live on the heap; this attribute frees it on
        // closing instead of leaving one behind per click.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    buttons->addWidget(notices);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
}
