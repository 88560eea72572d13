// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

class DocumentStore;
class QNetworkReply;

// Records every request a document store has finished, by the name of its
// operation: "commit", "runQuery" or "get".
class RequestCounter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestCounter)

public:
    explicit RequestCounter(DocumentStore* store);
    ~RequestCounter() override;

    QStringList requests() const { return m_requests; }
    qsizetype count(const QString& operation) const { return m_requests.count(operation); }
    void clear() { m_requests.clear(); }

private:
    void finished(QNetworkReply* reply);

    const QObject* m_store; // compared only
    QStringList m_requests;
};
