// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <functional>

// The desktop's web browser for sign-in tests: it takes every http(s) URL the
// program opens through QDesktopServices, asks the authorization server for
// it and follows the redirect to the program's loopback port, as a browser
// whose user consents at once would. It is the URL handler while it lives.
class HeadlessBrowser final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeadlessBrowser)

public:
    struct Page {
        QUrl url;
        int status = 0; // 0: no answer (connection refused or closed)
        QByteArray body;
    };

    HeadlessBrowser();
    ~HeadlessBrowser() override;

    // The account the authorization server signs in (its login_hint) and
    // its name ("-" for none).
    QString subject = QStringLiteral("browser-user");
    QString name = QStringLiteral("Browser User");
    // Applied to the redirect before it is followed (by default unchanged);
    // an empty URL stops there.
    std::function<QUrl(const QUrl&)> rewriteRedirect;

    QList<QUrl> opened; // every URL handed to the browser
    QList<QUrl> redirects; // where the authorization server sent it
    QList<Page> pages; // the answers of the followed redirects

    // GETs url and records the answer in pages.
    void visit(const QUrl& url);

public Q_SLOTS:
    void openUrl(const QUrl& url);

private:
    QNetworkAccessManager m_network;
};
