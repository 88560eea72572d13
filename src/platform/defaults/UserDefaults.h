#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The application's key-value preferences store. Values are typed: data
// (QByteArray), bool, string (QString), integer (qint64) or double.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    // The process-wide standard store. Tests swap it with setStandard() for
    // the length of one test; passing nullptr restores the built-in one.
    static UserDefaults& standard();
    static void setStandard(UserDefaults* store);

    // The value under key with its type, or an invalid QVariant when absent.
    virtual QVariant value(const QString& key) const = 0;
    // Stores value (one of the five types) under key, replacing what was there.
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void removeObject(const QString& key) = 0;
    // Every key with its typed value.
    virtual QVariantMap dictionaryRepresentation() const = 0;

    // The data value under key; none when absent or not data.
    std::optional<QByteArray> dataForKey(const QString& key) const;
    void setData(const QString& key, const QByteArray& data);
    // Absent or not a bool reads false.
    bool boolForKey(const QString& key) const;
    void setBool(const QString& key, bool value);

Q_SIGNALS:
    // Emitted after the value under key was stored or removed.
    void valueChanged(const QString& key);

protected:
    using QObject::QObject;
};
