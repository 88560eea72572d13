#pragma once

#include <QObject>
#include <QPointer>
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

    // Invalidates the pending timer and starts a new one-shot timer in this
    // object's thread that runs block after delay.
    void schedule(std::function<void()> block);
    // Invalidates the pending timer and clears it.
    void cancel();

    // The timer of the last schedule (it stays here after firing), or none.
    QTimer* timer() const { return m_timer; }

private:
    double m_delay = defaultDelay;
    QPointer<QTimer> m_timer;
};
