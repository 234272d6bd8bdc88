/*
 * Shows the two fixed-button system alerts: each call makes a new kit::AlertView and shows it
 * immediately.
 */
#include "service/KJUTilePrject.h"

#include "kit/ui/AlertView.h"

void KJUTilePrject::showAlertView(const QString& title, const QString& message, std::nullptr_t) {
    kit::AlertView::make(title, message, {QStringLiteral("确定")})->show();
}

void KJUTilePrject::showAlertViewWithMessage(const QString& message) {
    kit::AlertView::make(QStringLiteral("提示"), message, {QStringLiteral("好的")})->show();
}
