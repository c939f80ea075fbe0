#include "controllers/ListedSteps.h"

#include "rules/StepRules.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "storage/StepStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

struct ListedSteps::BackgroundRead {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::atomic<bool> cancelled{false};
    PackedStepRows rows;
    std::exception_ptr error;
    // The main connection's change count when the read began: the list shown is the file as it was
    // then or later, so a change after it is one the list may not hold.
    std::optional<qint64> versionBefore;
};

ListedSteps::ListedSteps(const Connection& connection, StepStore& store, IStepListView& view,
                         std::function<bool()> importing, QObject* parent)
    : QObject(parent), m_connection(connection), m_store(store), m_view(view),
      m_importing(std::move(importing)) {}

ListedSteps::~ListedSteps() {
    StopRead();
}

void ListedSteps::Load() {
    // What follows needs the whole list: a read in the background is waited for.
    FinishRead();
    try {
        // Nothing written since the list was read, and the list still in its load order: the rows
        // it shows are what a read would give. Only the selection goes, as with a new list.
        if (m_inLoadOrder && !m_store.ChangedSinceRead()) {
            m_view.ClearSelection();
            return;
        }
        m_view.ClearRows();
        if (m_readLongListBeside && m_store.Count() > kLongList) {
            StartRead();
            return;
        }
        PackedStepRows rows = m_store.ReadRows();
        // The list keeps its rows in the order of their load numbers as text.
        rows.Reorder(LoadOrderPermutation(rows.Size()));
        m_view.ShowRows(std::move(rows));
    } catch (const DatabaseError& error) {
        ShowReadError(error);
        return;
    }
    m_inLoadOrder = true;
}

void ListedSteps::ReadingLongListBeside(const std::function<void()>& reset) {
    m_readLongListBeside = true;
    reset();
    m_readLongListBeside = false;
}

void ListedSteps::StartRead() {
    auto read = std::make_shared<BackgroundRead>();
    read->versionBefore = m_store.DataVersionNow();
    const std::string database = m_connection.Path();
    const Connection::Access access = m_connection.OpenedFor();
    QPointer<ListedSteps> self(this);
    QThread* worker = QThread::create([read, self, database, access] {
        try {
            Connection connection;
            connection.Open(database, access);
            PackedStepRows rows =
                StepStore(connection).ReadRows(StepStore::kPartRows, [&read] { return !read->cancelled; });
            rows.Reorder(LoadOrderPermutation(rows.Size()));
            read->rows = std::move(rows);
        } catch (...) {
            read->error = std::current_exception();
        }
        {
            const std::lock_guard lock(read->mutex);
            read->done = true;
        }
        read->ended.notify_all();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, read] {
                if (self)
                    self->ShowRead(read);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_read = read;
    m_view.EnableWindow(false);
    worker->start();
}

void ListedSteps::FinishRead() {
    if (!m_read)
        return;
    const std::shared_ptr<BackgroundRead> read = m_read;
    {
        std::unique_lock lock(read->mutex);
        read->ended.wait(lock, [&read] { return read->done; });
    }
    ShowRead(read);
}

void ListedSteps::ShowRead(const std::shared_ptr<BackgroundRead>& read) {
    // A read already shown (the wait took it), or one that was stopped.
    if (read != m_read)
        return;
    m_read.reset();
    if (!m_importing())
        m_view.EnableWindow(true);
    try {
        if (read->error)
            std::rethrow_exception(read->error);
    } catch (const DatabaseError& error) {
        ShowReadError(error);
        return;
    }
    m_view.ShowRows(std::move(read->rows));
    m_store.AdoptRead(read->versionBefore);
    m_inLoadOrder = true;
}

void ListedSteps::StopRead() {
    if (!m_read)
        return;
    const std::shared_ptr<BackgroundRead> read = std::exchange(m_read, nullptr);
    read->cancelled = true;
    std::unique_lock lock(read->mutex);
    read->ended.wait(lock, [&read] { return read->done; });
}

void ListedSteps::ShowReadError(const DatabaseError& error) {
    m_view.ClearRows();
    m_inLoadOrder = false;
    m_view.SayReadError(QString::fromStdString(error.ErrorText()));
}

std::vector<std::string> ListedSteps::ColumnKeys(int column) const {
    std::vector<std::string> keys;
    const std::size_t rows = m_view.ShownRowCount();
    keys.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row)
        keys.push_back(CodePageSortKey(m_view.CellText(row, column)));
    return keys;
}

void ListedSteps::SortByColumn(int column) {
    if (column >= 0 && column < m_view.ShownColumnCount()) {
        m_view.ReorderRows(SortPermutation(ColumnKeys(column), m_sortDirection));
        m_inLoadOrder = false;
    }
    m_sortDirection = NextSortDirection(m_sortDirection);
}

std::vector<std::size_t> ListedSteps::RowsByOrder() const {
    return SortPermutation(ColumnKeys(1), -1);
}

void ListedSteps::SortByOrder() {
    m_sortDirection = -1;
    m_view.ReorderRows(RowsByOrder());
    m_inLoadOrder = false;
}
