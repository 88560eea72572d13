// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <linux/input.h>
#include <vector>

// A keyboard as the service's stream directory has it: a FIFO at
// <directory>/<seat>/<name> that this side writes raw input events into.
// It appears whole (made aside, then moved in) and is unplugged by hanging up.
class StreamKeyboard final {
    Q_DISABLE_COPY_MOVE(StreamKeyboard)

public:
    StreamKeyboard(const QString& directory, const QString& seat, const QString& name);
    ~StreamKeyboard();

    void write(const std::vector<input_event>& events);
    // Presses and releases a letter key count times.
    void type(int count);
    void unplug();
    // Bytes written that the service has not read yet.
    int unread() const;

private:
    QString m_path;
    int m_fd = -1;
};

input_event keyEvent(unsigned short code, int value);
