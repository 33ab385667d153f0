/*
 * Builds a banner for each item not yet granted, once, at construction; a later change to an item
 * needs a new list.
 */
#include "grantwell/PermissionGuidanceList.h"

#include <QVBoxLayout>

PermissionGuidanceList::PermissionGuidanceList(const QList<PermissionGuidanceItem> &items, const QColor &accentColor,
                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("permissionGuidanceList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const PermissionGuidanceItem &item : items) {
        if (item.isGranted) continue;
        // Texts and action are copied into the banner, so the items need not outlive this call.
        // The layout gives the banner its parent; m_banners only points to it.
        auto *banner = new PermissionGuidanceBanner(item.title, item.message, item.primaryButtonTitle, item.primaryAction,
                                                    PermissionGuidanceBanner::Style::warning, accentColor,
                                                    identifier(item));
        column->addWidget(banner);
        m_banners << banner;
    }
}
