// The step list's handlers of the main window: loading, selection, the editor reset and sorting.
#include "controllers/ExecutionCycle.h"
#include "controllers/ListTransfer.h"
#include "rules/StepRules.h"
#include "rules/Texts.h"
#include "storage/DatabaseError.h"
#include "storage/StepStore.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include "storage/Connection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTreeView>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

struct CPointrelDlg::BackgroundRead {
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

void CPointrelDlg::LoadSteps() {
    // What follows needs the whole list: a read in the background is waited for.
    FinishBackgroundRead();
    try {
        // Nothing written since the list was read, and the list still in its load order: the rows
        // it shows are what a read would give. Only the selection goes, as with a new list.
        if (m_stepsInLoadOrder && !m_stepStore->ChangedSinceRead()) {
            m_stepList->selectionModel()->clear();
            return;
        }
        m_stepModel->Clear();
        if (m_readLongListLater && m_stepStore->Count() > kLongList && StartBackgroundRead())
            return;
        PackedStepRows rows = m_stepStore->ReadRows();
        // The list keeps its rows in the order of their load numbers as text.
        rows.Reorder(LoadOrderPermutation(rows.Size()));
        m_stepModel->SetRows(std::move(rows));
    } catch (const DatabaseError& error) {
        m_stepModel->Clear();
        m_stepsInLoadOrder = false;
        ShowDatabaseError(error);
        return;
    }
    m_stepsInLoadOrder = true;
}

void CPointrelDlg::InitializeEditorReadingLater() {
    m_readLongListLater = true;
    InitializeEditor();
    m_readLongListLater = false;
}

bool CPointrelDlg::StartBackgroundRead() {
    auto read = std::make_shared<BackgroundRead>();
    read->versionBefore = m_stepStore->DataVersionNow();
    const std::string database = m_connection.Path();
    const Connection::Access access = m_connection.OpenedFor();
    QPointer<CPointrelDlg> window(this);
    QThread* worker = QThread::create([read, window, database, access] {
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
            qApp,
            [window, read] {
                if (window)
                    window->ShowBackgroundRead(read);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_backgroundRead = read;
    setEnabled(false);
    worker->start();
    return true;
}

void CPointrelDlg::FinishBackgroundRead() {
    if (!m_backgroundRead)
        return;
    const std::shared_ptr<BackgroundRead> read = m_backgroundRead;
    {
        std::unique_lock lock(read->mutex);
        read->ended.wait(lock, [&read] { return read->done; });
    }
    ShowBackgroundRead(read);
}

void CPointrelDlg::ShowBackgroundRead(const std::shared_ptr<BackgroundRead>& read) {
    // A read already shown (the wait took it), or one of a window that is going.
    if (read != m_backgroundRead)
        return;
    m_backgroundRead.reset();
    if (!m_transfer->Importing())
        setEnabled(true);
    try {
        if (read->error)
            std::rethrow_exception(read->error);
    } catch (const DatabaseError& error) {
        m_stepModel->Clear();
        m_stepsInLoadOrder = false;
        ShowDatabaseError(error);
        return;
    }
    m_stepModel->SetRows(std::move(read->rows));
    m_stepStore->AdoptRead(read->versionBefore);
    m_stepsInLoadOrder = true;
}

void CPointrelDlg::StopBackgroundRead() {
    if (!m_backgroundRead)
        return;
    const std::shared_ptr<BackgroundRead> read = std::exchange(m_backgroundRead, nullptr);
    read->cancelled = true;
    std::unique_lock lock(read->mutex);
    read->ended.wait(lock, [&read] { return read->done; });
}

int CPointrelDlg::TopSelectedRow() const {
    const QModelIndexList selected = m_stepList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return -1;
    int top = selected.front().row();
    for (const QModelIndex& index : selected)
        top = std::min(top, index.row());
    return top;
}

void CPointrelDlg::SelectStep() {
    const int top = TopSelectedRow();
    if (top < 0)
        return;
    const StepRow& row = m_stepModel->Row(top);
    m_editor->Select(row);
    Control(Idc::Update)->setEnabled(true);
    Control(Idc::Order)->setEnabled(false);
    // Copies first: setting an edit's text runs its change rule, which may touch the list.
    const StepRecord record = row.record;
    const auto selectCombo = [this](int id, const std::string& text) {
        auto* combo = ControlAs<QComboBox>(id);
        const int position = ComboPositionOf(text);
        combo->setCurrentIndex(position >= 0 && position < combo->count() ? position : -1);
    };
    selectCombo(Idc::ClickKind, record.Str_execution);
    selectCombo(Idc::Button, record.Str_implement_way);
    SetFieldText(Idc::Order, QString::fromStdString(record.Serialnumber));
    SetFieldText(Idc::Content, QString::fromStdString(record.Str_title));
    SetFieldText(Idc::X, QString::fromStdString(record.Str_x_axis));
    SetFieldText(Idc::Y, QString::fromStdString(record.Str_y_axis));
    SetFieldText(Idc::Delay, QString::fromStdString(record.Str_delay));
}

void CPointrelDlg::InitializeEditor() {
    Control(Idc::Update)->setEnabled(false);
    Control(Idc::Order)->setEnabled(!m_cycle->Running()); // locked while a cycle runs
    for (const int id : {Idc::Load, Idc::LoadSettings, Idc::ShowIcon, Idc::RemoveIcon, Idc::Sort})
        Control(id)->hide();
    LoadSteps();
    ClearEditor();
    ControlAs<QLabel>(Idc::Seconds)->setText(QText(Texts::kSecondsIdle));
    ResetCombos();
}

void CPointrelDlg::ClearEditor() {
    // In this order; clearing runs each field's change rule, which an empty text always passes.
    for (const int id : {Idc::Order, Idc::Content, Idc::X, Idc::Y, Idc::Delay})
        SetFieldText(id, QString());
}

void CPointrelDlg::ResetCombos() {
    // Before the settings load has filled the combos there is nothing to select.
    if (auto* combo = ControlAs<QComboBox>(Idc::ClickKind); combo->count() > 0)
        combo->setCurrentIndex(0);
    if (auto* combo = ControlAs<QComboBox>(Idc::Button); combo->count() > 1)
        combo->setCurrentIndex(1);
}

namespace {
// The sort keys of one column as they stand when the sort begins.
std::vector<std::string> ColumnKeys(const StepListModel& model, int column) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row)
        keys.push_back(CodePageSortKey(model.Cell(row, column)));
    return keys;
}
} // namespace

void CPointrelDlg::SortByColumn(int column) {
    if (column >= 0 && column < m_stepModel->columnCount()) {
        m_stepModel->Reorder(SortPermutation(ColumnKeys(*m_stepModel, column), m_sortDirection));
        m_stepsInLoadOrder = false;
    }
    m_sortDirection = NextSortDirection(m_sortDirection);
}

std::vector<std::size_t> CPointrelDlg::RowsByOrder() const {
    return SortPermutation(ColumnKeys(*m_stepModel, 1), -1);
}

void CPointrelDlg::SortByOrder() {
    m_sortDirection = -1;
    m_stepModel->Reorder(RowsByOrder());
    m_stepsInLoadOrder = false;
}
