// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop workspace hands addresses to the desktop's URL opener, the
// input-access settings address as our help page.
#include "platform/workspace/DesktopWorkspace.h"
#include "support/TestEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

// Stands in for the desktop's opener of one scheme.
class Opener final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

// Calls DesktopWorkspace with real QDesktopServices handlers replaced by two openers, one for
// files and one for https. What each opener received shows where an address went. The tests share
// the installed page's path and run in the order they are declared.
class TestDesktopWorkspace final : public QObject {
    Q_OBJECT

private:
    Opener m_files;
    Opener m_web;
    QString m_page;

private Q_SLOTS:
    void initTestCase()
    {
        // The handlers stay registered for the whole run; the openers are members, so they outlive
        // the handlers, which cleanupTestCase removes.
        QDesktopServices::setUrlHandler(u"file"_s, &m_files, "open");
        QDesktopServices::setUrlHandler(u"https"_s, &m_web, "open");
        // The per-user data directory, where the help page counts as installed.
        m_page = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + u"/tallyra/input-access.html"_s;
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QDesktopServices::unsetUrlHandler(u"https"_s);
    }
    // Runs before each test, because the openers are shared and would otherwise still hold earlier
    // addresses.
    void init()
    {
        m_files.opened.clear();
        m_web.opened.clear();
    }

    void settingsAddressOpensTheInstalledHelpPage()
    {
        QVERIFY(QDir().mkpath(QFileInfo(m_page).path()));
        // QFile::copy does not overwrite and returns false when the target exists, so the page
        // must not be there yet.
        QVERIFY(QFile::copy(
            TestEnvironment::binaryPath(u"src/share/tallyra/input-access.html"_s), m_page));
        DesktopWorkspace workspace;
        QVERIFY(workspace.openURL(Workspace::accessibilitySettingsURL()));
        QCOMPARE(m_files.opened, QList<QUrl>({ QUrl::fromLocalFile(m_page) }));
        QVERIFY(m_web.opened.isEmpty());
        // The next test requires the page to be absent.
        QFile::remove(m_page);
    }

    void withoutTheHelpPageNothingOpens()
    {
        QVERIFY(!QFileInfo::exists(m_page));
        DesktopWorkspace workspace;
        // With no page to point to, the settings address resolves to an empty URL, and openURL
        // then reports failure without calling the file opener.
        QCOMPARE(DesktopWorkspace::resolved(Workspace::accessibilitySettingsURL()), QUrl());
        QVERIFY(!workspace.openURL(Workspace::accessibilitySettingsURL()));
        QVERIFY(m_files.opened.isEmpty());
    }

    void otherAddressesGoToTheDesktopUnchanged()
    {
        DesktopWorkspace workspace;
        const QUrl dashboard(u"https://demo-tallyra.web.app/dashboard"_s);
        QVERIFY(workspace.openURL(dashboard));
        QCOMPARE(m_web.opened, QList<QUrl>({ dashboard }));
    }

    // The page of the uninstalled build gives the exact commands, naming a
    // rule file that is there.
    void helpPageGivesTheCommands()
    {
        // Reads the page from the build tree, not the copy at m_page.
        QFile page(TestEnvironment::binaryPath(u"src/share/tallyra/input-access.html"_s));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        // The group captures the path of the rule file to copy, which must contain no spaces. That
        // path is then checked on disk, so the command shown to the user names an existing file.
        const QRegularExpression copy(
            uR"(sudo cp (\S+70-tallyra-keyboards\.rules) /etc/udev/rules\.d/)"_s);
        const auto match = copy.match(html);
        QVERIFY2(match.hasMatch(), "no command that installs the rule");
        QVERIFY(QFileInfo::exists(match.captured(1)));
        QVERIFY(html.contains(u"sudo udevadm trigger"_s));
        QVERIFY(html.contains(uR"(sudo usermod -aG input "$USER")"_s));
        // The sentence may begin with a capital, so case is ignored here.
        QVERIFY(html.contains(u"log out and in again"_s, Qt::CaseInsensitive));
        QVERIFY(html.contains(u"passwords included"_s));
    }
};

QTEST_MAIN(TestDesktopWorkspace)
#include "test_desktop_workspace.moc"
