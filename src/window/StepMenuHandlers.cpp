// The step list's context menu: move a step up or down in order, try its click, copy it, delete it,
// and the list's export and import as a CSV file.
#include "controllers/ExecutionCycle.h"
#include "controllers/ListTransfer.h"
#include "controllers/TestClick.h"
#include "platform/PlatformServices.h"
#include "rules/Texts.h"
#include "storage/StepTransfer.h"
#include "window/FileDialogs.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include <QAction>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>

namespace {
std::string FileBytes(const QString& file) {
    return QFile::encodeName(file).toStdString();
}
} // namespace

void CPointrelDlg::BuildStepMenu() {
    m_stepMenu = new QMenu(this);
    m_stepMenu->setObjectName(QStringLiteral("StepMenu"));
    const auto add = [this](std::string_view text, void (CPointrelDlg::*handler)()) {
        QAction* action = m_stepMenu->addAction(QText(text));
        if (handler)
            connect(action, &QAction::triggered, this, handler);
        return action;
    };
    m_moveUpAction = add(Texts::kMenuMoveUp, nullptr);
    m_moveDownAction = add(Texts::kMenuMoveDown, nullptr);
    connect(m_moveUpAction, &QAction::triggered, this, [this] { MoveStep(-1); });
    connect(m_moveDownAction, &QAction::triggered, this, [this] { MoveStep(+1); });
    m_testAction = add(Texts::kMenuTestStep, &CPointrelDlg::TestStep);
    m_copyAction = add(Texts::kMenuCopyStep, &CPointrelDlg::CopyStep);
    m_deleteAction = add(Texts::kMenuDelete, &CPointrelDlg::DeleteStep);
    // The key is shown beside the item; the list handles it itself (it works with the menu closed).
    m_deleteAction->setShortcut(QKeySequence(Qt::Key_Delete));
    m_deleteAction->setShortcutContext(Qt::WidgetShortcut);
    m_stepMenu->addSeparator();
    m_exportAction = add(Texts::kMenuExport, &CPointrelDlg::ExportList);
    m_importAction = add(Texts::kMenuImport, &CPointrelDlg::ImportList);
    // The window's own menu item stays within reach from the list too.
    m_stepMenu->addSeparator();
    m_stepMenu->addAction(m_aboutAction);
}

void CPointrelDlg::SetFileDialogs(std::unique_ptr<IFileDialogs> dialogs) {
    m_fileDialogs = std::move(dialogs);
}

void CPointrelDlg::UpdateStepMenu() {
    const bool idle = !m_cycle->Running();
    const int top = TopSelectedRow();
    const bool onRow = idle && top >= 0;
    int place = -1;
    if (onRow) {
        const std::vector<std::size_t> byOrder = m_listed->RowsByOrder();
        place = static_cast<int>(std::find(byOrder.begin(), byOrder.end(), static_cast<std::size_t>(top)) -
                                 byOrder.begin());
    }
    m_moveUpAction->setEnabled(onRow && place > 0);
    m_moveDownAction->setEnabled(onRow && place + 1 < m_stepModel->rowCount());
    for (QAction* action : {m_testAction, m_copyAction, m_deleteAction})
        action->setEnabled(onRow);
    m_exportAction->setEnabled(idle);
    m_importAction->setEnabled(idle);
}

void CPointrelDlg::OpenStepMenu(int row, const QPoint& globalPos) {
    // The menu acts on the row it was opened on, and shows which one that is; opened below the rows,
    // on none.
    if (m_stepList->isEnabled()) {
        if (row >= 0 && row < m_stepModel->rowCount())
            m_stepList->selectionModel()->setCurrentIndex(
                m_stepModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            m_stepList->selectionModel()->clearSelection();
    }
    UpdateStepMenu();
    m_stepMenu->popup(globalPos);
}

void CPointrelDlg::OpenKeyboardStepMenu() {
    QModelIndex index = m_stepList->currentIndex();
    if (!index.isValid() && TopSelectedRow() >= 0)
        index = m_stepModel->index(TopSelectedRow(), 0);
    const QRect shown = index.isValid() ? m_stepList->visualRect(index) : QRect();
    const QPoint at = shown.isValid() && m_stepList->viewport()->rect().intersects(shown)
                          ? QPoint(m_stepList->viewport()->width() / 4, shown.bottom())
                          : m_stepList->viewport()->rect().center();
    OpenStepMenu(index.isValid() ? index.row() : -1, m_stepList->viewport()->mapToGlobal(at));
}

void CPointrelDlg::SelectRowWhere(const std::function<bool(const StepRow&)>& match) {
    for (int row = 0; row < m_stepModel->rowCount(); ++row) {
        if (!match(m_stepModel->Row(row)))
            continue;
        const QModelIndex index = m_stepModel->index(row, 0);
        m_stepList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
        m_stepList->scrollTo(index);
        return;
    }
}

void CPointrelDlg::MoveStep(int direction) {
    const int top = TopSelectedRow();
    if (m_cycle->Running() || top < 0)
        return;
    const std::vector<std::size_t> byOrder = m_listed->RowsByOrder();
    const auto place =
        std::find(byOrder.begin(), byOrder.end(), static_cast<std::size_t>(top)) - byOrder.begin();
    const auto neighbour = place + direction;
    if (neighbour < 0 || neighbour >= static_cast<std::ptrdiff_t>(byOrder.size()))
        return;
    const StepRow& moved = m_stepModel->Row(top);
    const StepRow& other = m_stepModel->Row(static_cast<int>(byOrder[static_cast<std::size_t>(neighbour)]));
    // The moved step takes the neighbour's place: its id, and its order number.
    const std::int64_t id = other.id;
    if (ShowFailure(m_editor->Swap(moved, other)))
        return;
    InitializeEditor();
    SortByOrder();
    SelectRowWhere([id](const StepRow& row) { return row.id == id; });
}

void CPointrelDlg::TestStep() {
    const int top = TopSelectedRow();
    if (m_cycle->Running() || top < 0)
        return;
    m_testClick->Test(m_stepModel->Row(top));
}

void CPointrelDlg::CopyStep() {
    const int top = TopSelectedRow();
    if (m_cycle->Running() || top < 0)
        return;
    const EditOutcome outcome = m_editor->Copy(m_stepModel->Row(top));
    if (ShowFailure(outcome))
        return;
    InitializeEditor();
    SortByOrder();
    SelectRowWhere([&outcome](const StepRow& row) { return row.record.Serialnumber == outcome.order; });
}

void CPointrelDlg::Export(const std::string& file, std::function<void(const StepTransferResult&)> done) {
    m_transfer->Export(file, std::move(done));
}

void CPointrelDlg::Import(const std::string& file, std::function<void(const StepTransferResult&)> done) {
    m_transfer->Import(file, std::move(done));
}

void CPointrelDlg::ShowImported() {
    // Written through a connection whose changes the list does not hear of: it is read again. The
    // new steps follow the others, in stored order; a long list is read while the window answers.
    m_listed->ReadAgain();
    InitializeEditorReadingLater();
}

void CPointrelDlg::ExportList() {
    if (m_cycle->Running())
        return;
    const QString file =
        m_fileDialogs->SaveFileName(this, QText(Texts::kExportTitle), QText(Texts::kListFileFilter));
    if (file.isEmpty())
        return;
    Export(FileBytes(file), [this](const StepTransferResult& result) {
        ShowMessage(this, QString::fromStdString(result.message));
    });
}

void CPointrelDlg::ImportList() {
    if (m_cycle->Running())
        return;
    const QString file =
        m_fileDialogs->OpenFileName(this, QText(Texts::kImportTitle), QText(Texts::kListFileFilter));
    if (file.isEmpty())
        return;
    Import(FileBytes(file), [this](const StepTransferResult& result) {
        ShowMessage(this, QString::fromStdString(result.message));
    });
}
