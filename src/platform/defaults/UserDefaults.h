// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"
#include "base/ReadResult.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The application's key-value preferences store. Values are typed: data
// (QByteArray), bool, string (QString), integer (qint64) or double, and read
// back with the type they were stored with.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    // Why values are being kept in memory instead of where they belong: the
    // user is told of each, and they are written once it is over.
    enum class SaveProblem { none, cannotOpen, noSpace, cannotWrite };
    Q_ENUM(SaveProblem)

    // What became of one set or remove. A value kept in memory is what reads
    // return; the store writes it later and emits written().
    enum class WriteResult {
        stored,
        keptInMemory,
        // Only from a checked set: another process changed the store first,
        // nothing was stored and changedElsewhere() was emitted.
        changedElsewhere,
        // The value's type cannot be stored; nothing changed.
        refused,
    };
    Q_ENUM(WriteResult)

    // The process-wide standard store, made on first use from
    // $XDG_DATA_HOME/tallyra/defaults.sqlite3. Tests put in a store of their
    // own (which they keep owning) with a ReplacedDefault over
    // processDefault().
    static UserDefaults& current() { return processDefault().instance(); }
    static ProcessDefault<UserDefaults>& processDefault();

    // The value under key with its type (QByteArray, bool, QString, qint64
    // or double), or an invalid QVariant when absent or unreadable.
    virtual QVariant value(const QString& key) const = 0;
    // The same, telling a value that is absent from a store that could not be
    // read. Stores that cannot fail answer from value().
    virtual ReadResult<QVariant> read(const QString& key) const;
    // Stores value under key, replacing what was there. Other integral types
    // are stored as integer, float as double; a value of any other type is
    // refused with a warning and nothing changes (WriteResult::refused). A
    // store that cannot fail stores every other value.
    virtual WriteResult setValue(const QString& key, const QVariant& value) = 0;
    virtual WriteResult removeObject(const QString& key) = 0;
    // Every key with its typed value.
    virtual QVariantMap dictionaryRepresentation() const = 0;
    // Asks whether another process changed the store since the last ask and
    // emits changedElsewhere() before returning when it did. Stores that only
    // this process uses do nothing.
    virtual void checkForOutsideChanges();
    // Stores value under key unless another process changed the store since
    // this object last looked (with checkForOutsideChanges() or this call):
    // then nothing is stored, changedElsewhere() is emitted and
    // WriteResult::changedElsewhere returned, so that the caller can take the
    // change in and store again. No other process writes between the look and
    // the write.
    [[nodiscard]] virtual WriteResult setValueUnlessChangedElsewhere(
        const QString& key, const QVariant& value);
    // Where the values are meant to be kept while they cannot be written
    // there (they live in memory until they can); empty while the store works.
    virtual QString unusableLocation() const;
    virtual SaveProblem saveProblem() const;
    // A store that could not be opened or written tries again now (it also
    // does so on a timer of its own); emits changedElsewhere() when it opened.
    virtual void retryOpen();

    // The data value under key; none when absent or not data.
    std::optional<QByteArray> dataForKey(const QString& key) const;
    WriteResult setData(const QString& key, const QByteArray& data);
    [[nodiscard]] WriteResult setDataUnlessChangedElsewhere(
        const QString& key, const QByteArray& data);
    // Absent or not a bool reads false.
    bool boolForKey(const QString& key) const;
    WriteResult setBool(const QString& key, bool value);
    // The string value under key; none when absent or not a string.
    std::optional<QString> stringForKey(const QString& key) const;
    WriteResult setString(const QString& key, const QString& value);
    // Absent or not an integer reads 0.
    qint64 integerForKey(const QString& key) const;
    WriteResult setInteger(const QString& key, qint64 value);
    // Absent or not a number reads 0; an integer reads as its double.
    double doubleForKey(const QString& key) const;
    WriteResult setDouble(const QString& key, double value);

Q_SIGNALS:
    // Emitted after the value under key was stored or removed through this
    // object; value is what reads now return (invalid after a removal).
    void valueChanged(const QString& key, const QVariant& value);
    // Any value may differ from what was read before: another process wrote
    // to the store, or the store opened after it could not be used.
    void changedElsewhere();
    // A value whose set returned WriteResult::keptInMemory reached the store
    // later; value is the one written (invalid for a removal). A checked set
    // that another process's edit refused by then is not written: its key is
    // dropped from memory and changedElsewhere() follows instead.
    void written(const QString& key, const QVariant& value);
    void saveProblemChanged();

protected:
    using QObject::QObject;
};
