// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/defaults/UserDefaults.h"

#include "platform/PlatformBackends.h"

ProcessDefault<UserDefaults>& UserDefaults::processDefault()
{
    // Passes the function rather than calling it, so this line does not open the store.
    static ProcessDefault<UserDefaults> slot(&PlatformBackends::userDefaults);
    return slot;
}

// An invalid value is taken as absent, so a store whose reads can fail has to override this to
// tell the two apart.
ReadResult<QVariant> UserDefaults::read(const QString& key) const
{
    QVariant stored = value(key);
    return stored.isValid() ? ReadResult<QVariant>::found(std::move(stored))
                            : ReadResult<QVariant>::absent();
}

void UserDefaults::checkForOutsideChanges() { }

QString UserDefaults::unusableLocation() const
{
    return {};
}

UserDefaults::SaveProblem UserDefaults::saveProblem() const
{
    return SaveProblem::none;
}

void UserDefaults::retryOpen() { }

// Types must match exactly, without QVariant's conversions: a stored string gives none here, while
// stored empty data gives an empty array.
std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return stored.toByteArray();
}

UserDefaults::WriteResult UserDefaults::setData(const QString& key, const QByteArray& data)
{
    return setValue(key, data);
}

UserDefaults::WriteResult UserDefaults::setDataUnlessChangedElsewhere(
    const QString& key, const QByteArray& data)
{
    return setValueUnlessChangedElsewhere(key, data);
}

UserDefaults::WriteResult UserDefaults::setValueUnlessChangedElsewhere(
    const QString& key, const QVariant& value)
{
    bool changed = false;
    // The flag works only if the lambda runs during the emit, so this must be called on the thread
    // the object lives in; from another thread the call would be queued.
    const QMetaObject::Connection seen
        = connect(this, &UserDefaults::changedElsewhere, this, [&changed] { changed = true; });
    checkForOutsideChanges();
    // The lambda refers to a local variable, so it must be disconnected before this method
    // returns.
    disconnect(seen);
    return changed ? WriteResult::changedElsewhere : setValue(key, value);
}

// A stored integer 1 reads false, since only a bool counts.
bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::Bool && stored.toBool();
}

UserDefaults::WriteResult UserDefaults::setBool(const QString& key, bool value)
{
    // The argument becomes a QVariant of type Bool, the one type boolForKey() accepts.
    return setValue(key, value);
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

UserDefaults::WriteResult UserDefaults::setString(const QString& key, const QString& value)
{
    return setValue(key, value);
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant stored = value(key);
    // A stored double 2.5 reads 0, not 2.
    return stored.typeId() == QMetaType::LongLong ? stored.toLongLong() : 0;
}

UserDefaults::WriteResult UserDefaults::setInteger(const QString& key, qint64 value)
{
    return setValue(key, value);
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant stored = value(key);
    const int type = stored.typeId();
    // A stored integer 3 reads 3.0, but a bool or the string "3" reads 0.0.
    return type == QMetaType::Double || type == QMetaType::LongLong ? stored.toDouble() : 0.0;
}

UserDefaults::WriteResult UserDefaults::setDouble(const QString& key, double value)
{
    return setValue(key, value);
}
