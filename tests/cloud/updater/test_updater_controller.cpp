// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/updater/UpdaterController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifier/UpdateNotifier.h"
#include "support/FakeHttpServer.h"
#include "support/OutputCapture.h"
#include "support/ReplacedDefault.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Points UpdaterController at feeds in a temporary file, at a FIFO and at loopback HTTP servers,
// and checks what reaches the notifier and standard error. A typical test prepares the feed,
// builds the controller, attaches a spy to checkFinished and reads the results once the spy has
// waited. Between init and cleanup a recording notifier stands in for the process default. The
// announced version kept in the user defaults is removed before each test, because one left behind
// by an earlier test could silence an announcement. Offered versions are measured against 1.4.0.
const QVersionNumber running(1, 4, 0);

class RecordingNotifier final : public UpdateNotifier {
public:
    QList<QPair<QString, QUrl>> notices;
    void announce(const QString& version, const QUrl& page) override
    {
        notices.append({ version, page });
    }
};

QByteArray feedOffering(const QString& version)
{
    return u"<rss version='2.0'><channel><item><title>Tallyra %1</title><version>%1</version>"
           u"<link>https://example.com/tallyra/%1</link></item></channel></rss>"_s.arg(version)
               .toUtf8();
}

} // namespace

class TestUpdaterController final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingNotifier m_notifier;
    // Optional because the test object lives through all tests while the replacement may last for
    // one only: init fills it and cleanup empties it. Declared after m_notifier, so it is also
    // destroyed before the notifier it refers to.
    std::optional<ReplacedDefault<UpdateNotifier>> m_installed;

    // The path is the same on each call and the old contents are truncated, so a second call
    // changes what an already configured feed URL delivers.
    QUrl writeFeed(const QByteArray& contents)
    {
        QFile file(m_dir.filePath(u"appcast.xml"_s));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the feed");
        file.write(contents);
        return QUrl::fromLocalFile(file.fileName());
    }

    // The default of an hour keeps a second periodic check out of a test;
    // nextCheckGoesOnAfterAMalformedFeed passes 1 second to get one.
    UpdaterSettings settingsFor(const QUrl& feed, int intervalSeconds = 3600)
    {
        UpdaterSettings settings;
        settings.feedURL = feed;
        settings.checkInterval = std::chrono::seconds(intervalSeconds);
        return settings;
    }

private Q_SLOTS:
    void init()
    {
        m_notifier.notices.clear();
        m_installed.emplace(UpdateNotifier::processDefault(), m_notifier);
        UserDefaults::current().removeObject(UpdaterController::announcedVersionKey());
    }

    void cleanup() { m_installed.reset(); }

    void checkAtStart_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("complaint");
        QTest::newRow("newer") << feedOffering(u"1.5"_s) << true << false;
        QTest::newRow("equal") << feedOffering(u"1.4.0"_s) << false << false;
        QTest::newRow("older") << feedOffering(u"1.3.9"_s) << false << false;
        // The elements are never closed. Version 9.0 is above 1.4.0, so an announcement here would
        // mean that a half-read feed was believed.
        QTest::newRow("malformed")
            << QByteArray("<rss><channel><item><version>9.0") << false << true;
    }

    void checkAtStart()
    {
        QFETCH(QByteArray, feed);
        QFETCH(bool, announced);
        QFETCH(bool, complaint);

        // Capturing starts before the controller exists, so a complaint written as early as its
        // constructor is caught too.
        OutputCapture errors(OutputCapture::Stream::error);
        UpdaterController updater(
            settingsFor(writeFeed(feed)), running, UpdaterController::Start::now);
        // The constructor has already been told to start, so this relies on checkFinished coming
        // later, out of the event loop that wait() runs.
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        QVERIFY(finished.wait());
        const QStringList lines = errors.lines();

        // A mismatch returns from the test here, which keeps first() below from running on an
        // empty list.
        QCOMPARE(m_notifier.notices.size(), announced ? 1 : 0);
        if (announced) {
            QCOMPARE(m_notifier.notices.first().first, u"1.5"_s);
            QCOMPARE(m_notifier.notices.first().second, QUrl(u"https://example.com/tallyra/1.5"_s));
        }
        QCOMPARE(lines.size(), complaint ? 1 : 0);
        if (complaint)
            QVERIFY2(lines.first().startsWith(u"tallyra: the update feed "_s)
                    && lines.first().contains(u"malformed"_s),
                qPrintable(lines.first()));
    }

    void eachVersionIsAnnouncedOnce()
    {
        const QUrl feed = writeFeed(feedOffering(u"1.5"_s));
        // Each pass destroys its controller, so the second can know that 1.5 was announced only
        // from something that outlives the first, such as the stored version.
        for (int run = 0; run < 2; ++run) {
            UpdaterController updater(settingsFor(feed), running, UpdaterController::Start::now);
            QSignalSpy finished(&updater, &UpdaterController::checkFinished);
            QVERIFY(finished.wait());
        }
        QCOMPARE(m_notifier.notices.size(), 1);

        // Rewrites the file behind the same URL. The total then goes from 1 to 2: one notice for
        // 1.5 and one for 1.6.
        writeFeed(feedOffering(u"1.6"_s));
        UpdaterController updater(settingsFor(feed), running, UpdaterController::Start::now);
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        QVERIFY(finished.wait());
        QCOMPARE(m_notifier.notices.size(), 2);
        QCOMPARE(m_notifier.notices.last().first, u"1.6"_s);
    }

    void aNotifierGivenToTheControllerTakesTheAnnouncement()
    {
        // Declared before the controller, which is handed a pointer to it, so that it is destroyed
        // after the controller.
        RecordingNotifier own;
        UpdaterController updater(settingsFor(writeFeed(feedOffering(u"1.5"_s))), running,
            UpdaterController::Start::later);
        // Start::later leaves room for this call: the notifier has to be in place before
        // startUpdater() begins the check.
        updater.setNotifier(&own);
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        updater.startUpdater();
        QVERIFY(finished.wait());
        QCOMPARE(own.notices.size(), 1);
        QVERIFY(m_notifier.notices.isEmpty());
    }

    void nextCheckGoesOnAfterAMalformedFeed()
    {
        OutputCapture errors(OutputCapture::Stream::error);
        const QUrl feed = writeFeed("not xml at all");
        UpdaterController updater(settingsFor(feed, 1), running, UpdaterController::Start::now);
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        QVERIFY(finished.wait());
        QVERIFY(m_notifier.notices.isEmpty());

        // No event loop runs in this test between the end of the first wait and this rewrite; the
        // next check, due after 1 second, is awaited for up to 5.
        writeFeed(feedOffering(u"2.0"_s));
        QVERIFY(finished.wait(5000));
        QCOMPARE(m_notifier.notices.size(), 1);
        // Still one line: the malformed feed was reported and the good one added nothing.
        QCOMPARE(errors.lines().size(), 1);
    }

    void oversizedOrSpecialFeedsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file over the cap") << u"file"_s << u"larger than 4194304 bytes"_s;
        QTest::newRow("declared over the cap") << u"http"_s << u"larger than 4194304 bytes"_s;
        QTest::newRow("fifo") << u"fifo"_s << u"not a regular file"_s;
    }

    void oversizedOrSpecialFeedsAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        FakeHttpServer server;
        QUrl feed;
        if (kind == u"file") {
            QByteArray big = feedOffering(u"1.5"_s);
            // 4194304 spaces plus the feed itself exceed the limit. Blanks between elements leave
            // the XML well-formed, so without the size check 1.5 could be announced.
            big.insert(big.indexOf("<item>"), QByteArray(4 * 1024 * 1024, ' '));
            feed = writeFeed(big);
        } else if (kind == u"http") {
            // 1073741824 bytes, 256 times the limit named in the expected message.
            server.declareLength(1024 * 1024 * 1024);
            feed = QUrl(u"http://"_s + server.hostAndPort() + u"/appcast.xml"_s);
        } else {
            const QString path = m_dir.filePath(u"fifo.xml"_s);
            // mkfifo fails when the path exists, and the folder is shared by all tests of the run.
            QFile::remove(path);
            // Nobody opens the FIFO for writing, so an ordinary blocking open for reading would
            // hang instead of giving a reason within the 5 seconds.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            feed = QUrl::fromLocalFile(path);
        }
        OutputCapture errors(OutputCapture::Stream::error);
        UpdaterController updater(settingsFor(feed), running, UpdaterController::Start::now);
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        QVERIFY(finished.wait(5000));
        QVERIFY(m_notifier.notices.isEmpty());
        const QStringList lines = errors.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
    }

    void networkErrorShowsNothing()
    {
        // A loopback server that answers every request with 500.
        QTcpServer server;
        // Port 0 lets the system pick a free port; serverPort() tells it to the feed URL below.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: "
                              "0\r\nConnection: close\r\n\r\n");
                // Closes only after the pending answer has been written out.
                socket->disconnectFromHost();
            });
        });
        OutputCapture errors(OutputCapture::Stream::error);
        UpdaterController updater(
            settingsFor(QUrl(u"http://127.0.0.1:%1/appcast.xml"_s.arg(server.serverPort()))),
            running, UpdaterController::Start::now);
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        QVERIFY(finished.wait(10000));
        QVERIFY(m_notifier.notices.isEmpty());
        // Unlike a malformed or refused feed, a server error is not even worth a line on standard
        // error.
        QVERIFY(errors.lines().isEmpty());
    }

    void aFeedThatMovedIsStillRead()
    {
        FakeHttpServer moved;
        moved.respond(200, feedOffering(u"1.5"_s));
        FakeHttpServer old;
        // The Location header needs the address of the other server, so that one is set up first.
        old.respond(
            301, {}, "Location: http://" + moved.hostAndPort().toUtf8() + "/appcast.xml\r\n");
        UpdaterController updater(
            settingsFor(QUrl(u"http://"_s + old.hostAndPort() + u"/appcast.xml"_s)), running,
            UpdaterController::Start::now);
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_notifier.notices.size(), 1);
        QCOMPARE(m_notifier.notices.first().first, u"1.5"_s);
    }

    void noFeedOrUnsupportedFeedDoesNothing_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<int>("complaints");
        QTest::newRow("none") << QString() << 0;
        // The unsupported scheme costs one complaint, yet no check is run for it, so checkFinished
        // must stay silent here as well.
        QTest::newRow("ftp") << u"ftp://example.com/appcast.xml"_s << 1;
    }

    void noFeedOrUnsupportedFeedDoesNothing()
    {
        QFETCH(QString, feed);
        QFETCH(int, complaints);
        OutputCapture errors(OutputCapture::Stream::error);
        UpdaterController updater(settingsFor(feed.isEmpty() ? QUrl() : QUrl(feed)), running,
            UpdaterController::Start::now);
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        // Success means running into the timeout, so each row takes the full 300 ms.
        QVERIFY(!finished.wait(300));
        QCOMPARE(errors.lines().size(), complaints);
    }

    void bundledPropertiesConfigureNoFeed()
    {
        // The shipped property file has no feed yet: the updater stays idle.
        QVERIFY(ApplicationProperties::bundled().updater.feedURL.isEmpty());
        QVERIFY(!ApplicationProperties::bundled().urlScheme.isEmpty());
    }
};

// Provides an application object without a GUI, which the event loops behind the waits need.
QTEST_GUILESS_MAIN(TestUpdaterController)
#include "test_updater_controller.moc"
