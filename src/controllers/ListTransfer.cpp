/*
 * Exports and imports the list on a worker thread, so that the caller's thread stays free during
 * the file and database work. Both go through Beside, which gives the work a connection of its own
 * and hands the result back through the application's event loop. Import also keeps m_importing,
 * which admits one import at a time.
 */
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

void ListTransfer::Beside(std::function<StepTransferResult(const Connection&)> work, std::string_view refused,
                          std::function<void(const StepTransferResult&)> finish) {
    // Read here, on the caller's thread: the worker uses these copies and does not touch
    // m_connection.
    const std::string database = m_connection.Path();
    const Connection::Access access = m_connection.OpenedFor();
    QPointer<ListTransfer> self(this);
    QThread* worker = QThread::create([self, database, access, refused = std::string(refused),
                                       work = std::move(work), finish = std::move(finish)] {
        StepTransferResult result;
        {
            // The inner block destroys this connection before the result is posted, so it is gone
            // when the receiver reads the list again.
            Connection connection;
            try {
                connection.Open(database, access);
                result = work(connection);
            } catch (const DatabaseError& error) {
                result = {false, refused + error.ErrorText(), 0};
            }
        }
        // Posted to the application object because this one may be destroyed while the worker
        // runs. The pointer is tested in the posted call, since the import's finish uses this
        // object's members.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, finish] {
                if (self)
                    finish(result);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ListTransfer::Export(const std::string& file, std::function<void(const StepTransferResult&)> done) {
    Beside([file](const Connection& connection) { return ExportSteps(connection, file); }, {},
           std::move(done));
}

void ListTransfer::Import(const std::string& file, std::function<void(const StepTransferResult&)> done) {
    if (m_importing) {
        // A refusal calls done before Import returns; otherwise done comes later, from the event
        // loop.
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
    Beside([file, period](const Connection& connection) { return ImportSteps(connection, file, period); },
           Texts::kImportRefused,
           [this, done = std::move(done)](const StepTransferResult& result) {
               // Cleared after a failed import too, and before done, so that done may already
               // start another import.
               m_importing = false;
               emit importingChanged(false);
               // Told first: reading a long list back into the window takes a while.
               done(result);
               if (result.ok)
                   emit imported();
           });
}
