// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "cloud/signin/SignInClient.h"

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

void AppDelegate::openURLs(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    // Whether the client knew the URL changes nothing here.
    SignInClient::current().handle(urls.first());
}
