// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/input/KeyEventMonitor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <cstddef>
#include <memory>

class QSocketNotifier;
class X11RecordSession;

// Key-downs from the X server's RECORD extension: every KeyPress the server
// processes, the server's own auto-repeats included, whichever client has
// the focus or a grab. The connections exist only while a handler is
// installed. They are read on the main thread without polling, and by a
// thread of their own while key-downs come faster than the main thread
// counts them; they are always counted and delivered on the main thread.
class X11KeyEventMonitor final : public KeyEventMonitor {
    Q_OBJECT

public:
    explicit X11KeyEventMonitor(QObject* parent = nullptr);
    ~X11KeyEventMonitor() override;
    Q_DISABLE_COPY_MOVE(X11KeyEventMonitor)

    // Whether an X display with RECORD is reachable ($DISPLAY).
    static bool isAvailable();

    bool canSeeKeyDowns() const override;

private:
    bool startDelivering() override;
    void stopDelivering() override;

    bool start();
    void stop();
    void readRecordedEvents();
    void readControlEvents();
    void followPace(std::size_t keyDowns);
    void readOnMainThread();
    void collectHeldEvents();
    bool isModifierKeycode(unsigned char keycode);

    std::unique_ptr<X11RecordSession> m_session;
    QSocketNotifier* m_dataNotifier = nullptr;
    QSocketNotifier* m_readyNotifier = nullptr;
    QSocketNotifier* m_controlNotifier = nullptr;
    // When a spell of typing has ended, the server is made to send what it
    // still holds. Started at a spell's first read and moved on by later
    // reads at most once per step: when it fires early it waits on for the
    // rest of the quiet spell.
    QTimer m_burstEnd;
    QElapsedTimer m_lastRead;
    // Per keycode: 0 not looked up yet, 1 counts, 2 modifier.
    std::array<unsigned char, 256> m_keycodeKinds {};
};
