// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SqliteUserDefaults.h"

#include "base/Console.h"
#include "base/FileLock.h"
#include "platform/linux/DefaultsSalvage.h"
#include "platform/linux/DefaultsValues.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using DefaultsValues::decode;
using DefaultsValues::encode;
using Encoded = DefaultsValues::Encoded;
using Outcome = SqliteDatabase::Outcome;

namespace {

// How long a write waits for another process's lock: a command, and the
// last write before the store closes, wait long; a user interface, briefly.
constexpr std::chrono::milliseconds patientWait = 10s;
constexpr std::chrono::milliseconds briefWait = 20ms;
// How often what is kept in memory is tried again.
constexpr auto lockedRetry = 200ms;
constexpr auto failingRetry = 2s;
constexpr auto reopenInterval = 15s;
// No write for this long: the journal is copied into the file and emptied.
constexpr auto idleCheckpointInterval = 2s;

} // namespace

SqliteUserDefaults::SqliteUserDefaults(const QString& filePath, Wait wait, QObject* parent)
    : UserDefaults(parent)
    , m_filePath(filePath)
    , m_wait(wait)
    , m_retry(new QTimer(this))
    , m_idleCheckpoint(new QTimer(this))
{
    connect(m_retry, &QTimer::timeout, this, &SqliteUserDefaults::retryOpen);
    m_idleCheckpoint->setSingleShot(true);
    m_idleCheckpoint->setInterval(idleCheckpointInterval);
    connect(m_idleCheckpoint, &QTimer::timeout, this, &SqliteUserDefaults::checkpointIfIdle);
    // m_state begins as saving, so a store that opens at once leaves m_retry stopped. Otherwise
    // the change to cannotOpen starts the timer that calls retryOpen.
    if (std::unique_ptr<SqliteDatabase> db = openFile(Opening::reported))
        adopt(std::move(db));
    else
        setState(State::cannotOpen);
}

SqliteUserDefaults::~SqliteUserDefaults()
{
    // The last chance: wait for a lock as long as a command would.
    const QSignalBlocker quiet(this);
    // followThePath may end with no connection. flush then returns false, and what is still in
    // m_kept is counted as lost below.
    if (m_db && !m_kept.isEmpty()) {
        m_db->setBusyWait(patientWait);
        followThePath();
        flush();
    }
    if (!m_kept.isEmpty())
        Console::tell(
            u"%1 settings and records could not be written to the settings store %2 and are lost"_s
                .arg(m_kept.size())
                .arg(m_filePath));
}

QString SqliteUserDefaults::standardPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    return dataHome + u"/tallyra/defaults.sqlite3"_s;
}

std::unique_ptr<SqliteUserDefaults> SqliteUserDefaults::openStandard(Wait wait)
{
    const QString path = standardPath();
    DefaultsFile::restrictDirectory(QFileInfo(path).absolutePath());
    return std::make_unique<SqliteUserDefaults>(path, wait);
}

// Makes at most two passes. The first opens and checks the file that is there; if it is damaged,
// it is moved aside, its readable rows are taken out and the path is prepared anew for the second
// pass, which configures the new store and fills it. The guard lives until the function returns,
// so a lock it got covers checking, moving and refilling together.
std::unique_ptr<SqliteDatabase> SqliteUserDefaults::openFile(Opening opening)
{
    const bool reported = opening == Opening::reported;
    const QString inMemory = u"; settings are kept in memory for this session"_s;
    const auto fail = [&](const QString& message) {
        if (reported)
            Console::tell(message + inMemory);
        return std::unique_ptr<SqliteDatabase>();
    };
    if (const StepResult prepared = DefaultsFile::prepare(m_filePath); prepared.isFailed())
        return fail(prepared.error());
    // Another process finding the same damage must not move our new store aside.
    FileLock guard(m_filePath + u".lock"_s);
    // After the wait it goes on without: a hung process must not keep the store
    // closed. A retry runs on the main thread, so it waits less.
    [[maybe_unused]] const StepResult locked = guard.lockWithin(reported ? 10s : 100ms);
    const bool patient = reported || m_wait == Wait::patiently;

    std::optional<QString> movedTo;
    DefaultsSalvage::Result salvaged;
    QString error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ReadResult<std::unique_ptr<SqliteDatabase>> opened = SqliteDatabase::open(m_filePath);
        if (!opened.hasValue()) {
            error = opened.error();
            break;
        }
        std::unique_ptr<SqliteDatabase> db = std::move(opened).value();
        db->setBusyWait(patient ? patientWait : briefWait);
        const SqliteDatabase::HealthCheck check = DefaultsFile::looksLikeDatabase(m_filePath)
            ? db->check()
            : SqliteDatabase::HealthCheck { SqliteDatabase::Health::damaged,
                  u"not an SQLite database"_s };
        if (check.health == SqliteDatabase::Health::usable) {
            if (const StepResult configured = db->configure(); configured.isFailed()) {
                error = configured.error();
                break;
            }
            if (movedTo)
                restore(*db, *movedTo, salvaged);
            return db;
        }
        // Only damage lets the file be moved aside. One that cannot be used for another reason
        // stays where it is, to be tried again by the timer.
        if (check.health == SqliteDatabase::Health::unusable) {
            error = check.detail;
            break;
        }
        // The connection is closed before the rename; left open, it would go on working on the
        // renamed file.
        db.reset();
        const ReadResult<QString> moved
            = DefaultsFile::moveAside(m_filePath, QDateTime::currentDateTimeUtc());
        if (moved.isFailed()) {
            Console::tell(u"the settings store "_s + m_filePath + u" is damaged ("_s + check.detail
                + u") and could not be moved aside: "_s + moved.error() + inMemory);
            return nullptr;
        }
        movedTo = moved.value();
        Console::tell(u"the settings store "_s + m_filePath + u" is damaged ("_s + check.detail
            + u"); moved it to "_s + *movedTo + u" and started a new store"_s);
        salvaged = DefaultsSalvage::readRows(*movedTo);
        if (const StepResult prepared = DefaultsFile::prepare(m_filePath); prepared.isFailed())
            return fail(prepared.error());
        error = u"the new store is damaged too"_s;
    }
    return fail(u"cannot open the settings store "_s + m_filePath + u": "_s + error);
}

// Ties the session to a new connection: the watch, the identity and the version that later writes
// compare with must all belong to this file. m_journal named the journal of the connection before;
// store takes it again after its next successful write.
void SqliteUserDefaults::adopt(std::unique_ptr<SqliteDatabase> db)
{
    db->setBusyWait(m_wait == Wait::briefly ? briefWait : patientWait);
    m_db = std::move(db);
    // Before the identity is taken, so that no change slips in between.
    m_pathWatch.emplace(m_filePath);
    m_identity = DefaultsFile::identity(m_filePath);
    m_journal.reset();
    m_dataVersion = m_db->dataVersion();
}

void SqliteUserDefaults::restore(
    SqliteDatabase& db, const QString& movedTo, const DefaultsSalvage::Result& salvaged)
{
    QList<Row> rows;
    for (const DefaultsSalvage::Row& row : salvaged.rows)
        rows.append({ row.key, row.type, row.stored });
    const bool saved = db.write(rows, -1).outcome == Outcome::done;
    if (!salvaged.readable) {
        Console::tell(u"no settings or records could be read from "_s + movedTo);
        return;
    }
    // The write is one transaction, so it copies the whole list or none of it. With 40 rows read
    // and 3 lost, success reports 40 copied and 3 unread; a failed write reports 0 copied and 3 +
    // 40 - 0 = 43.
    const qsizetype copied = saved ? rows.size() : 0;
    Console::tell(u"copied %1 settings and records that could still be read from "_s.arg(copied)
        + movedTo
        + u" into the new store; %1 could not be read"_s.arg(salvaged.lost + rows.size() - copied));
}

// Does both kinds of recovery when m_retry fires: opening a file that could not be opened, and
// writing what is waiting. While opening fails, the state stays cannotOpen and the timer keeps its
// 15 s; once flush gets through, it sets the state to saving, which stops the timer.
void SqliteUserDefaults::retryOpen()
{
    if (!m_db) {
        std::unique_ptr<SqliteDatabase> opened = openFile(Opening::quietRetry);
        if (!opened)
            return;
        adopt(std::move(opened));
        // What this session wrote while the file could not be used is newer
        // than what the file holds; readers look again once it is in.
        m_changeToAnnounce = true;
        Q_EMIT persistentChanged();
    } else {
        followThePath();
    }
    flush();
}

void SqliteUserDefaults::followThePath()
{
    // The watch is asked only when there is an identity to compare with, and asking uses its notes
    // up. So the identity is compared at once: a harmless note, such as a changed mode, ends at
    // the next return.
    if (!m_db || (m_pathWatch && m_identity && !m_pathWatch->mayHaveMoved()))
        return;
    const std::optional<DefaultsFile::Identity> now = DefaultsFile::identity(m_filePath);
    if (now && m_identity && *now == *m_identity)
        return;
    if (!m_identity) {
        m_identity = now;
        return;
    }
    // An unlinked file stays readable through a connection that has it open, so the rows can still
    // be fetched; that has to happen before m_db is reset.
    const QList<Row> held = readAllSaying();
    Console::tell(
        u"the settings store %1 was deleted or replaced while in use; writing the %2 settings and records it held to a new store there"_s
            .arg(m_filePath)
            .arg(held.size()));
    // Closing it takes its journal away with it; one left behind would be
    // replayed into the new file.
    m_db.reset();
    DefaultsFile::removeOrphanedCompanions(m_filePath, std::exchange(m_journal, std::nullopt));
    // What was held goes in first; what waits to be written is newer.
    const QList<Row> waiting = std::exchange(m_kept, {});
    // The positions in m_keptAt belong to the old list and go with it. keep replaces a row with
    // the same key, so with 3 held and 5 waiting under one key, 5 is what gets written.
    m_keptAt.clear();
    for (const Row& row : std::as_const(held))
        keep(row);
    for (const Row& row : waiting)
        keep(row);
    m_changeToAnnounce = true;
    if (std::unique_ptr<SqliteDatabase> db = openFile(Opening::reported)) {
        adopt(std::move(db));
        flush();
    } else {
        setState(State::cannotOpen);
        Q_EMIT persistentChanged();
    }
}

bool SqliteUserDefaults::flush()
{
    if (!m_db)
        return false;
    if (!m_kept.isEmpty()) {
        // A write that fails leaves m_kept whole, and setState sees to the timer that sends it
        // again. m_dataVersion lets the write leave out checked rows when another process has
        // committed since.
        const SqliteDatabase::WriteResult result = m_db->write(m_kept, m_dataVersion);
        switch (result.outcome) {
        case Outcome::done:
            break;
        case Outcome::busy:
            setState(State::locked, result.error);
            return false;
        case Outcome::noSpace:
            setState(State::noSpace, result.error);
            return false;
        case Outcome::failed:
            setState(State::cannotWrite, result.error);
            return false;
        }
        m_dataVersion = result.version;
        wrote();
        // The list is emptied before the signals go out, so a slot that reads or writes the store
        // does not meet rows already written. The loop runs over a local copy, which such a slot
        // cannot change.
        const QList<Row> landed = std::exchange(m_kept, {});
        m_keptAt.clear();
        // Refused checked rows are dropped: their writers take the other
        // process's edit in and write again.
        m_changeToAnnounce = m_changeToAnnounce || result.moved;
        for (const Row& row : landed) {
            if (!row.checked || !result.moved)
                Q_EMIT written(row.key, decode(row.type, row.stored));
        }
    }
    setState(State::saving);
    // Announced after the transaction, so that readers who look again find this session's rows in
    // the file too. The flag is cleared first, so a slot that leads back here does not announce it
    // twice.
    if (std::exchange(m_changeToAnnounce, false))
        Q_EMIT changedElsewhere();
    return true;
}

void SqliteUserDefaults::wrote()
{
    ++m_writes;
    // A program without an event loop leaves the journal to the close.
    if (!m_idleCheckpoint->isActive() && QAbstractEventDispatcher::instance())
        m_idleCheckpoint->start();
}

void SqliteUserDefaults::checkpointIfIdle()
{
    // With writes at 0 s and 1.5 s the timer fires at 2 s, finds 2 writes against 0 seen and
    // starts again; at 4 s the counts agree and the journal is emptied. If another connection
    // prevents that, it waits until a later write starts the timer.
    if (m_writes != m_writesSeenIdle) {
        m_writesSeenIdle = m_writes;
        m_idleCheckpoint->start();
        return;
    }
    if (m_db)
        m_db->checkpointIdle();
}

void SqliteUserDefaults::keep(Row row)
{
    // Keeps one row per key: after a, b, a the list holds two rows, with the newer a at position
    // 0. Rows are not taken out singly, so the stored positions stay right until the list is
    // emptied together with m_keptAt.
    if (const auto at = m_keptAt.constFind(row.key); at != m_keptAt.cend()) {
        m_kept[*at] = std::move(row);
        return;
    }
    m_keptAt.insert(row.key, m_kept.size());
    m_kept.append(std::move(row));
}

void SqliteUserDefaults::setState(State state, const QString& detail)
{
    // Repeated failures of one kind end here: no second line on stderr, and a running timer keeps
    // its rhythm.
    if (state == m_state)
        return;
    const State from = std::exchange(m_state, state);
    report(from, state, detail);
    switch (state) {
    case State::saving:
        m_retry->stop();
        break;
    case State::locked:
        m_retry->start(lockedRetry);
        break;
    case State::noSpace:
    case State::cannotWrite:
        m_retry->start(failingRetry);
        break;
    case State::cannotOpen:
        m_retry->start(reopenInterval);
        break;
    }
    // locked and saving both count as no problem, so passing between them emits nothing. m_state
    // is set by now, so a slot that calls saveProblem gets the new answer.
    if (problemOf(from) != problemOf(state))
        Q_EMIT saveProblemChanged();
}

void SqliteUserDefaults::report(State from, State to, const QString& detail) const
{
    const QString kept = u"; settings and counts are kept in memory and written as soon as "_s;
    switch (to) {
    case State::saving:
        Console::tell(from == State::cannotOpen
                ? u"the settings store "_s + m_filePath + u" can be used again"_s
                : u"the settings store "_s + m_filePath
                    + u" can be written again; what was kept in memory is in it"_s);
        break;
    case State::locked:
        Console::tell(u"the settings store "_s + m_filePath
            + u" is locked by another process; what is written waits in memory until it is free"_s);
        break;
    case State::noSpace:
        Console::tell(u"cannot write to the settings store "_s + m_filePath
            + u": no space left on its file system ("_s + detail + u')' + kept
            + u"there is space"_s);
        break;
    case State::cannotWrite:
        Console::tell(u"cannot write to the settings store "_s + m_filePath + u": "_s + detail
            + kept + u"it can be written"_s);
        break;
    case State::cannotOpen:
        // Said by openFile, with the reason.
        break;
    }
}

QString SqliteUserDefaults::unusableLocation() const
{
    return saveProblem() == SaveProblem::none ? QString() : m_filePath;
}

UserDefaults::SaveProblem SqliteUserDefaults::saveProblem() const
{
    return problemOf(m_state);
}

UserDefaults::SaveProblem SqliteUserDefaults::problemOf(State state)
{
    // A lock is another process at work, and over soon: nothing to tell.
    switch (state) {
    case State::saving:
    case State::locked:
        break;
    case State::noSpace:
        return SaveProblem::noSpace;
    case State::cannotWrite:
        return SaveProblem::cannotWrite;
    case State::cannotOpen:
        return SaveProblem::cannotOpen;
    }
    return SaveProblem::none;
}

void SqliteUserDefaults::checkForOutsideChanges()
{
    // A write that waits looks when it is made.
    if (!m_db || !m_kept.isEmpty())
        return;
    const qint64 now = m_db->dataVersion();
    // -1 means the version could not be read, which is no sign of a change. SQLite's data_version
    // does not move for this connection's own commits, so a difference comes from another
    // connection.
    if (now < 0 || now == m_dataVersion)
        return;
    m_dataVersion = now;
    Q_EMIT changedElsewhere();
}

QVariant SqliteUserDefaults::value(const QString& key) const
{
    return read(key).toOptional().value_or(QVariant());
}

ReadResult<QVariant> SqliteUserDefaults::read(const QString& key) const
{
    // What waits in memory is newer than the file and is asked first; a waiting removal answers
    // absent even while the file still has the key.
    if (const auto at = m_keptAt.constFind(key); at != m_keptAt.cend()) {
        const Row& row = m_kept[*at];
        return row.type.isEmpty() ? ReadResult<QVariant>::absent()
                                  : ReadResult<QVariant>::found(decode(row.type, row.stored));
    }
    // In memory only what this session wrote is known.
    if (!m_db)
        return ReadResult<QVariant>::failed(
            u"the settings store "_s + m_filePath + u" could not be opened"_s);
    return m_db->read(key);
}

std::optional<SqliteUserDefaults::Row> SqliteUserDefaults::rowFor(
    const QString& key, const QVariant& value)
{
    const std::optional<Encoded> encoded = encode(value);
    if (!encoded) {
        Console::tell(u"cannot store a value of type "_s + QString::fromLatin1(value.typeName())
            + u" under "_s + key);
        return std::nullopt;
    }
    return Row { key, encoded->type, encoded->stored };
}

UserDefaults::WriteResult SqliteUserDefaults::setValue(const QString& key, const QVariant& value)
{
    std::optional<Row> row = rowFor(key, value);
    return row ? store(std::move(*row)) : WriteResult::refused;
}

UserDefaults::WriteResult SqliteUserDefaults::setValueUnlessChangedElsewhere(
    const QString& key, const QVariant& value)
{
    std::optional<Row> row = rowFor(key, value);
    if (!row)
        return WriteResult::refused;
    // The flag travels with the row, also into m_kept, so the version is compared whenever the
    // write takes place.
    row->checked = true;
    return store(std::move(*row));
}

UserDefaults::WriteResult SqliteUserDefaults::removeObject(const QString& key)
{
    return store({ key, {}, {}, false });
}

UserDefaults::WriteResult SqliteUserDefaults::store(Row row)
{
    // While older rows wait, a new one must join them. If 3 waited under a key and 5 were written
    // directly, the later flush would put 3 back.
    if (m_kept.isEmpty())
        followThePath();
    // Asked again because followThePath may have put rows into m_kept that could not be written,
    // or left no connection.
    if (m_kept.isEmpty() && m_db) {
        const SqliteDatabase::WriteResult result
            = m_db->write(std::span<const Row>(&row, 1), m_dataVersion);
        if (result.outcome == Outcome::done) {
            wrote();
            // Taken after a write has gone through; followThePath hands this identity on when it
            // clears up after a replaced file.
            if (!m_journal)
                m_journal = DefaultsFile::identity(m_filePath + u"-wal"_s);
            // Here the row was not written and is not kept: the caller can write again after
            // taking in the other edit. The version moves on too, or the second try would be
            // refused for the same edit.
            if (result.moved && row.checked) {
                m_dataVersion = result.version;
                Q_EMIT changedElsewhere();
                return WriteResult::changedElsewhere;
            }
            // A plain write over another process's edit leaves that edit to
            // be noticed by the next look.
            if (!result.moved)
                m_dataVersion = result.version;
            Q_EMIT valueChanged(row.key, decode(row.type, row.stored));
            return WriteResult::stored;
        }
        setState(result.outcome == Outcome::busy     ? State::locked
                : result.outcome == Outcome::noSpace ? State::noSpace
                                                     : State::cannotWrite,
            result.error);
    }
    // Copied out first, since keep takes the row. valueChanged goes out at once because read
    // already finds the kept row; written has to wait until flush gets it into the file.
    const QString key = row.key;
    const QVariant readBack = decode(row.type, row.stored);
    keep(std::move(row));
    Q_EMIT valueChanged(key, readBack);
    return WriteResult::keptInMemory;
}

QList<SqliteUserDefaults::Row> SqliteUserDefaults::readAllSaying() const
{
    SqliteDatabase::Rows all = m_db->readAll();
    if (all.status.isFailed())
        Console::tell(
            u"cannot read the settings store "_s + m_filePath + u": "_s + all.status.error());
    return std::move(all.rows);
}

QVariantMap SqliteUserDefaults::dictionaryRepresentation() const
{
    QVariantMap entries;
    if (m_db) {
        for (const Row& row : readAllSaying()) {
            const QVariant value = decode(row.type, row.stored);
            if (value.isValid())
                entries.insert(row.key, value);
        }
    }
    // Laid over the file's rows last, because they are newer. With a=1 and b=2 in the file, and a
    // removal of a and b=5 waiting, the result holds just b=5.
    for (const Row& row : m_kept) {
        if (row.type.isEmpty())
            entries.remove(row.key);
        else
            entries.insert(row.key, decode(row.type, row.stored));
    }
    return entries;
}
