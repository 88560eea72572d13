#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Runs a block once, delay seconds after the last time it was scheduled.
class Debouncer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Debouncer)

public:
    static constexpr double defaultDelay = 5.0;

    explicit Debouncer(QObject* parent = nullptr);
    ~Debouncer() override;

    double delay() const { return m_delay; }
    void setDelay(double seconds) { m_delay = seconds; }

    // Invalidates the pending run and starts a one-shot timer in this
    // object's thread that runs block after delay.
    void schedule(std::function<void()> block);
    // Invalidates the pending run and clears the timer.
    void cancel();

    // The timer of the last schedule (it stays here after firing), or none
    // after a cancel.
    QTimer* timer() const { return m_block ? m_timer : nullptr; }

private:
    void fire();

    double m_delay = defaultDelay;
    // Made once and restarted: schedule runs after every key-down.
    QTimer* m_timer;
    std::function<void()> m_block;
};
