// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/network/LoopbackPeer.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Asks LoopbackPeer who owns the far end of a live loopback connection, first from the kernel's
// own tables and then from hand-written ones in a temporary directory. init() opens a new
// connection before each test and data row, and cleanup() takes it down again. The written tables
// carry the live connection's real ports, so a row matches only if address, port and column order
// agree.
const QByteArray header
    = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
      "inode\n";

// The header is written even when there are no rows, so an empty table still looks like one from
// the kernel.
void writeTable(const QString& path, const QByteArray& rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(header + rows);
}

// The tables hold ports as four upper-case hex digits: 8080 becomes "1F90" and 80 becomes "0050".
QByteArray hexPort(quint16 port)
{
    return QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

} // namespace

// Who is at the other end of a loopback connection, from the kernel's tables.
class TestLoopbackPeer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        m_client.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
        QVERIFY(m_server.waitForNewConnection(5000));
        m_accepted = m_server.nextPendingConnection();
        QVERIFY(m_accepted);
    }

    void cleanup()
    {
        m_client.abort();
        // The server object lives as long as the test object and is the parent of the accepted
        // socket, so without this the sockets of earlier rows would pile up.
        delete m_accepted;
        m_server.close();
    }

    void theKernelNamesThisProcesssUser()
    {
        QCOMPARE(LoopbackPeer::ownerOf(*m_accepted), std::optional<uid_t>(::getuid()));
        QVERIFY(LoopbackPeer::isSameUser(*m_accepted));
    }

    // The client's row: its own end first, ours second; the other rows of
    // either table must not be taken for it.
    void theRowOfThePeersEndGivesItsUser_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<std::optional<uid_t>>("owner");
        QTest::newRow("tcp") << u"tcp"_s << QByteArray("0100007F") << false
                             << std::optional<uid_t>(65534);
        QTest::newRow("tcp6, mapped") << u"tcp6"_s << QByteArray("0000000000000000FFFF00000100007F")
                                      << false << std::optional<uid_t>(65534);
        // The row describes our own socket, with our end in the first column. Its user is not the
        // peer's, so the result must be empty and not 65534.
        QTest::newRow("our own end only")
            << u"tcp"_s << QByteArray("0100007F") << true << std::optional<uid_t>();
    }

    void theRowOfThePeersEndGivesItsUser()
    {
        QFETCH(QString, table);
        QFETCH(QByteArray, address);
        QFETCH(bool, swapped);
        QFETCH(std::optional<uid_t>, owner);
        const QByteArray peer = address + ':' + hexPort(m_accepted->peerPort());
        const QByteArray local = address + ':' + hexPort(m_accepted->localPort());
        // The first address column belongs to the socket the row describes, so the peer has to
        // come first for its user to be found. The user id 65534 is the eighth field.
        const QByteArray row = "   0: " + (swapped ? local + ' ' + peer : peer + ' ' + local)
            + " 01 00000000:00000000 00:00000000 00000000 65534        0 4242 1\n";
        QTemporaryDir proc;
        // Both files are written in each row, and the one not under test holds just the header.
        writeTable(proc.filePath(u"tcp"_s), table == u"tcp" ? row : QByteArray());
        writeTable(proc.filePath(u"tcp6"_s), table == u"tcp6" ? row : QByteArray());
        QCOMPARE(LoopbackPeer::ownerOf(*m_accepted, proc.path()), owner);
    }

private:
    QTcpServer m_server;
    QTcpSocket m_client;
    QTcpSocket* m_accepted = nullptr;
};

QTEST_GUILESS_MAIN(TestLoopbackPeer)
#include "test_loopback_peer.moc"
