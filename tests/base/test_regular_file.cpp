// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Checks that RegularFile::read() returns the bytes of an ordinary file up to a size cap and fails
// with a readable reason for anything else. Each row names a kind of thing to set up at a path,
// the contents, the cap and the expected error.
class TestRegularFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<qint64>("maximumSize");
        // Empty when the read is to fail.
        QTest::addColumn<QString>("error");

        QTest::newRow("within the cap")
            << u"file"_s << QByteArray("hello") << qint64(64) << QString();
        QTest::newRow("empty") << u"file"_s << QByteArray() << qint64(64) << QString();
        // The cap is inclusive: four bytes pass with a cap of 4, while the five of "five!" fail.
        QTest::newRow("exactly the cap")
            << u"file"_s << QByteArray("four") << qint64(4) << QString();
        QTest::newRow("one byte over the cap")
            << u"file"_s << QByteArray("five!") << qint64(4) << u"larger than 4 bytes"_s;
        QTest::newRow("missing") << u"missing"_s << QByteArray() << qint64(64)
                                 << u"No such file or directory"_s;
        QTest::newRow("directory")
            << u"directory"_s << QByteArray() << qint64(64) << u"not a regular file"_s;
        // Read without a writer, a FIFO would never answer.
        QTest::newRow("FIFO") << u"fifo"_s << QByteArray() << qint64(64) << u"not a regular file"_s;
    }

    void read()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, contents);
        QFETCH(qint64, maximumSize);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The directory is new for each row, so one fixed name is enough. The kind "missing"
        // matches no branch below and leaves nothing at the path.
        const QString path = dir.filePath(u"it"_s);
        if (kind == u"file") {
            // The file object closes at the end of this block, which flushes the bytes before they
            // are read back.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        } else if (kind == u"directory") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }

        const ReadResult<QByteArray> read = RegularFile::read(path, maximumSize);
        // Even a missing file must count as a failure here, not as absent.
        QVERIFY(!read.isAbsent());
        // An expected error that is empty marks a row whose read must succeed; the other rows must
        // fail with exactly that text.
        if (error.isEmpty()) {
            QVERIFY2(read.hasValue(), qPrintable(read.error()));
            QCOMPARE(read.value(), contents);
        } else {
            QVERIFY(read.isFailed());
            QCOMPARE(read.error(), error);
        }
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "test_regular_file.moc"
