// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QFileSystemWatcher;
class QSocketNotifier;
class UdevInputWatcher;

// Every keyboard of the machine with the seat it belongs to, read with the
// same decoder as the evdev backend. Keyboards plugged in later are picked
// up, and one that goes away is dropped.
//
// With a stream directory instead of udev (for tests, where no input device
// exists), each <seat>/event* FIFO in it is a keyboard of that seat whose
// writer sends raw input_event records; the writer hanging up unplugs it.
class Keyboards final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Keyboards)

public:
    explicit Keyboards(QString streamDirectory = {}, QObject* parent = nullptr);
    ~Keyboards() override;

    void start();
    // The seats that have a keyboard now.
    QStringList seats() const;
    // Reads what every keyboard has now.
    void readAll();

Q_SIGNALS:
    void keyDowns(const QString& seat, quint64 count);
    void seatAdded(const QString& seat);

private:
    struct Keyboard;

    void startUdev();
    void scanStreams();
    void addKeyboard(std::unique_ptr<Keyboard> keyboard);
    void drop(const QString& path);
    void read(Keyboard* keyboard);

    const QString m_streamDirectory;
    std::vector<std::unique_ptr<Keyboard>> m_keyboards;
    UdevInputWatcher* m_hotplug = nullptr;
    QFileSystemWatcher* m_streamWatcher = nullptr;
};
