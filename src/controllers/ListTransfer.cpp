#include "controllers/ListTransfer.h"

#include "rules/Texts.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {
StepTransferResult Refused(std::string_view why) {
    return {false, std::string(Texts::kImportRefused) + std::string(why), 0};
}
} // namespace

ListTransfer::ListTransfer(const Connection& connection, std::function<std::string()> period,
                           std::function<bool()> cycleRunning, QObject* parent)
    : QObject(parent), m_connection(connection), m_period(std::move(period)),
      m_cycleRunning(std::move(cycleRunning)) {}

StepTransferResult ListTransfer::Export(const std::string& file) {
    return ExportSteps(m_connection, file);
}

void ListTransfer::Import(const std::string& file, std::function<void(const StepTransferResult&)> done) {
    if (m_importing) {
        done(Refused(Texts::kCommandWhileBusy));
        return;
    }
    if (m_cycleRunning()) {
        done(Refused(Texts::kImportWhileRunning));
        return;
    }
    m_importing = true;
    emit importingChanged(true);
    const std::string period = m_period();
    const std::string database = m_connection.Path();
    const Connection::Access access = m_connection.OpenedFor();
    QPointer<ListTransfer> self(this);
    QThread* worker = QThread::create([self, file, period, database, access, done = std::move(done)] {
        StepTransferResult result;
        {
            Connection connection;
            try {
                connection.Open(database, access);
                result = ImportSteps(connection, file, period);
            } catch (const DatabaseError& error) {
                result = Refused(error.ErrorText());
            }
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, done] {
                if (!self)
                    return;
                self->m_importing = false;
                emit self->importingChanged(false);
                // Told first: reading a long list back into the window takes a while.
                done(result);
                if (result.ok)
                    emit self->imported();
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
