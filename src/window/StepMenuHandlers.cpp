// The step list's context menu: move a step up or down in order, try its click, copy it, delete it,
// and the list's export and import as a CSV file. What each item does, and when it can be chosen, is
// ListActions'.
#include "controllers/ListTransfer.h"
#include "rules/Texts.h"
#include "storage/StepTransfer.h"
#include "window/FileDialogs.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>
#include <functional>

void CPointrelDlg::BuildStepMenu() {
    m_stepMenu = new QMenu(this);
    m_stepMenu->setObjectName(QStringLiteral("StepMenu"));
    const auto add = [this](std::string_view text, const std::function<void(ListActions&)>& action) {
        QAction* item = m_stepMenu->addAction(QText(text));
        connect(item, &QAction::triggered, this, [this, action] { action(*m_listActions); });
        return item;
    };
    m_moveUpAction = add(Texts::kMenuMoveUp, [](ListActions& actions) { actions.Move(-1); });
    m_moveDownAction = add(Texts::kMenuMoveDown, [](ListActions& actions) { actions.Move(+1); });
    m_testAction = add(Texts::kMenuTestStep, [](ListActions& actions) { actions.Test(); });
    m_copyAction = add(Texts::kMenuCopyStep, [](ListActions& actions) { actions.Copy(); });
    m_deleteAction = add(Texts::kMenuDelete, [](ListActions& actions) { actions.Delete(); });
    // The key is shown beside the item; the list handles it itself (it works with the menu closed).
    m_deleteAction->setShortcut(QKeySequence(Qt::Key_Delete));
    m_deleteAction->setShortcutContext(Qt::WidgetShortcut);
    m_stepMenu->addSeparator();
    m_exportAction = add(Texts::kMenuExport, [](ListActions& actions) { actions.ExportList(); });
    m_importAction = add(Texts::kMenuImport, [](ListActions& actions) { actions.ImportList(); });
    // The window's own menu item stays within reach from the list too.
    m_stepMenu->addSeparator();
    m_stepMenu->addAction(m_aboutAction);
}

void CPointrelDlg::SetFileDialogs(std::unique_ptr<IFileDialogs> dialogs) {
    m_fileDialogs = std::move(dialogs);
}

void CPointrelDlg::ShowMenuStates(const ListMenuStates& states) {
    m_moveUpAction->setEnabled(states.moveUp);
    m_moveDownAction->setEnabled(states.moveDown);
    m_testAction->setEnabled(states.test);
    m_copyAction->setEnabled(states.copy);
    m_deleteAction->setEnabled(states.remove);
    m_exportAction->setEnabled(states.exportList);
    m_importAction->setEnabled(states.importList);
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
    m_listActions->UpdateMenu();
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

void CPointrelDlg::Export(const std::string& file, std::function<void(const StepTransferResult&)> done) {
    m_transfer->Export(file, std::move(done));
}

void CPointrelDlg::Import(const std::string& file, std::function<void(const StepTransferResult&)> done) {
    m_transfer->Import(file, std::move(done));
}

QString CPointrelDlg::ListFileToSave(const QString& title, const QString& filter) {
    return m_fileDialogs->SaveFileName(this, title, filter);
}

QString CPointrelDlg::ListFileToOpen(const QString& title, const QString& filter) {
    return m_fileDialogs->OpenFileName(this, title, filter);
}
