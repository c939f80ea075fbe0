// The step list's handlers of the main window: loading, selection, the editor reset and sorting.
#include "controllers/ExecutionCycle.h"
#include "rules/StepRules.h"
#include "rules/Texts.h"
#include "storage/DatabaseError.h"
#include "storage/StepStore.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

void CPointrelDlg::LoadSteps() {
    std::vector<StepRow> rows;
    try {
        // Nothing written since the list was read, and the list still in its load order: the rows
        // it shows are what a read would give. Only the selection goes, as with a new list.
        if (m_stepsInLoadOrder && !m_stepStore->ChangedSinceRead()) {
            m_stepList->selectionModel()->clear();
            return;
        }
        m_stepModel->Clear();
        std::vector<StoredStep> stored = m_stepStore->ReadAll();
        rows.reserve(stored.size());
        for (StoredStep& step : stored)
            rows.push_back(StepRow{LoadNumberText(rows.size()), std::move(step.record), step.id});
    } catch (const DatabaseError& error) {
        m_stepModel->Clear();
        m_stepsInLoadOrder = false;
        ShowDatabaseError(error);
        return;
    }
    // The list keeps its rows in the order of their load numbers as text.
    PlaceInLoadOrder(rows);
    m_stepModel->SetRows(std::move(rows));
    m_stepsInLoadOrder = true;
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
        keys.push_back(CodePageSortKey(model.Row(row).Column(column)));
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
