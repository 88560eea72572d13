// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ReadResult.h"
#include "typing/TypingRecord.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

class UserDefaults;

// The record being counted into and its entry in the user-defaults store:
// the key it lives under for the rest of the day, loading it, saving it after
// every key-down, and bringing in what others stored under that key since.
//
// The process has one of these (its TypingSession's), so the only writer
// that can change the entry behind our back is another process (an edit with
// `tallyra defaults`): after such an edit, or when the store could not be
// read, the stored value is taken as it is, and what was counted here since
// we last saw the entry goes on top.
class RecordStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordStore)

public:
    explicit RecordStore(QObject* parent = nullptr);
    ~RecordStore() override;

    static QString storageKey(const QString& deviceId, const QString& dateKey);
    static QString storageKey(const TypingRecord& record);

    const TypingRecord& record() const { return m_record; }
    // Where record() is saved; the key it was loaded from.
    const QString& key() const { return m_key; }

    // The stored record under key: found, absent (also when it does not
    // decode) or failed when the store could not be read.
    ReadResult<TypingRecord> load(const QString& key) const;
    // The stored record under today's key becomes the current one.
    void loadToday();
    // Counts one key-down into hour and saves.
    void countKeystroke(int hour);
    // Counting goes on in a fresh record of today, or in the one stored under
    // its key; saved at once.
    void startNewDay();
    // Stores the current record under its key.
    void save();
    // The last save: a store that could not be opened is tried once more.
    void saveBeforeExit();

Q_SIGNALS:
    void recordChanged();

private:
    struct Stored;

    Stored fetch(const QString& key) const;
    // Makes key the current key, counting into what is stored there or else
    // into fallback.
    void take(const QString& key, const TypingRecord& fallback);
    // Takes the stored entry as the base of the current record; false when
    // it could not be read.
    bool rebase();
    bool keepDamaged(const Stored& stored);
    // Whether a write first looks for other processes' edits.
    enum class Write { plain, unlessChangedElsewhere };
    // Stores the current record; false only when another process's edit
    // refused a write unlessChangedElsewhere.
    bool write(Write write);
    void storeChangedElsewhere();
    // Saves when something was counted that the entry does not hold yet.
    void saveIfAhead();
    void storeWritten(const QString& key, const QVariant& value);
    void setRecord(const TypingRecord& record);

    QPointer<UserDefaults> m_defaults;
    QString m_key;
    TypingRecord m_record;
    // The counts of the entry as last read or written here (zero when none).
    TypingRecord m_seen;
    // The entry could not be read: what it holds is unknown, so nothing is
    // written before it was read.
    bool m_entryUnknown = false;
    // The undecodable value last kept aside, so it is kept once.
    QVariant m_keptDamaged;
};
