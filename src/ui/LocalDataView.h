// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "typing/TypingRecord.h"

#include <QList>
#include <QWidget>

class BoolPreference;
class QLabel;
class RecordRows;

// Every typing record kept on this computer, newest day first, with a
// status row for the launch-at-login preference. Read-only: it reads the
// user defaults itself each time it appears, whatever device id the records
// carry, and changes nothing in storage.
class LocalDataView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalDataView)
    Q_PROPERTY(QList<TypingRecord> typingRecords READ typingRecords NOTIFY typingRecordsChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)

public:
    explicit LocalDataView(QWidget* parent = nullptr);

    const QList<TypingRecord>& typingRecords() const { return m_typingRecords; }
    bool launchAtLogin() const;

    // Replaces the records shown with every decodable record under a
    // "typing_" key, newest date key first.
    void loadTypingRecords();
    // The day a date key names, as "May 1 (Wed)"; a key that is not a
    // yyyy-MM-dd date is returned unchanged.
    static QString formatRecordDate(const QString& key);

    // What is drawn: the record rows, and the status row's text and value.
    RecordRows* recordRows() const { return m_rows; }
    QLabel* statusValue() const { return m_statusValue; }

Q_SIGNALS:
    void typingRecordsChanged();
    void launchAtLoginChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setTypingRecords(QList<TypingRecord> records);
    void showLaunchAtLogin();

    QList<TypingRecord> m_typingRecords;
    BoolPreference* m_launchAtLogin;
    QLabel* m_emptyText;
    RecordRows* m_rows;
    QWidget* m_divider;
    QWidget* m_statusRow;
    QLabel* m_statusValue;
};
