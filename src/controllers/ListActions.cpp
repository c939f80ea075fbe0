#include "controllers/ListActions.h"

#include "controllers/ExecutionCycle.h"
#include "controllers/ListTransfer.h"
#include "controllers/ListedSteps.h"
#include "controllers/StepRows.h"
#include "controllers/TestClick.h"
#include "rules/Texts.h"

#include <QFile>
#include <algorithm>
#include <cstddef>
#include <vector>

namespace {
QString Said(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A file name as the file system spells it.
std::string FileBytes(const QString& file) {
    return QFile::encodeName(file).toStdString();
}

// The place of a row in the list sorted by order.
std::ptrdiff_t PlaceByOrder(const std::vector<std::size_t>& byOrder, int row) {
    return std::find(byOrder.begin(), byOrder.end(), static_cast<std::size_t>(row)) - byOrder.begin();
}
} // namespace

ListActions::ListActions(StepEditor& editor, ListedSteps& listed, TestClick& testClick,
                         ListTransfer& transfer, const ExecutionCycle& cycle, const IStepRows& rows,
                         IListActionsView& view, QObject* parent)
    : QObject(parent), m_editor(editor), m_listed(listed), m_testClick(testClick), m_transfer(transfer),
      m_cycle(cycle), m_rows(rows), m_view(view) {
    connect(&m_transfer, &ListTransfer::imported, this, &ListActions::ShowImported);
}

void ListActions::UpdateMenu() {
    const bool idle = !m_cycle.Running();
    const int top = m_view.TopSelectedRow();
    const bool onRow = idle && top >= 0;
    std::ptrdiff_t place = -1;
    if (onRow)
        place = PlaceByOrder(m_listed.RowsByOrder(), top);
    ListMenuStates states;
    states.moveUp = onRow && place > 0;
    states.moveDown = onRow && place + 1 < static_cast<std::ptrdiff_t>(m_rows.RowCount());
    states.test = states.copy = states.remove = onRow;
    states.exportList = states.importList = idle;
    m_view.ShowMenuStates(states);
}

bool ListActions::ShowFailure(const EditOutcome& outcome) {
    if (outcome.kind == EditOutcome::Kind::Done)
        return false;
    m_view.SayListAction(outcome.message);
    // Another program changed the step since the list was read: the list as the file holds it now.
    if (outcome.kind == EditOutcome::Kind::Changed)
        m_view.ResetEditor();
    return true;
}

void ListActions::Move(int direction) {
    const int top = m_view.TopSelectedRow();
    if (m_cycle.Running() || top < 0)
        return;
    const std::vector<std::size_t> byOrder = m_listed.RowsByOrder();
    const std::ptrdiff_t neighbour = PlaceByOrder(byOrder, top) + direction;
    if (neighbour < 0 || neighbour >= static_cast<std::ptrdiff_t>(byOrder.size()))
        return;
    const StepRow moved = m_rows.RowAt(static_cast<std::size_t>(top));
    const StepRow other = m_rows.RowAt(byOrder[static_cast<std::size_t>(neighbour)]);
    // The moved step takes the neighbour's place: its id, and its order number.
    const std::int64_t id = other.id;
    if (ShowFailure(m_editor.Swap(moved, other)))
        return;
    m_view.ResetEditor();
    m_listed.SortByOrder();
    m_view.SelectRowWhere([id](const StepRow& row) { return row.id == id; });
}

void ListActions::Test() {
    const int top = m_view.TopSelectedRow();
    if (m_cycle.Running() || top < 0)
        return;
    m_testClick.Test(m_rows.RowAt(static_cast<std::size_t>(top)));
}

void ListActions::Copy() {
    const int top = m_view.TopSelectedRow();
    if (m_cycle.Running() || top < 0)
        return;
    const EditOutcome outcome = m_editor.Copy(m_rows.RowAt(static_cast<std::size_t>(top)));
    if (ShowFailure(outcome))
        return;
    m_view.ResetEditor();
    m_listed.SortByOrder();
    m_view.SelectRowWhere(
        [&outcome](const StepRow& row) { return row.record.Serialnumber == outcome.order; });
}

void ListActions::Delete() {
    const int top = m_view.TopSelectedRow();
    if (m_cycle.Running() || top < 0)
        return;
    const StepRow shown = m_rows.RowAt(static_cast<std::size_t>(top));
    const bool confirmed = m_view.AskYesNo(Said(Texts::kConfirmDelete), Said(Texts::kConfirmCaption));
    // A cycle started while the question was open (F2, a command) has locked the list.
    if (!confirmed || m_cycle.Running())
        return;
    if (ShowFailure(m_editor.Delete(shown)))
        return;
    // The reset reads the list again and empties the editor.
    m_view.ResetEditor();
}

void ListActions::ExportList() {
    if (m_cycle.Running())
        return;
    const QString file = m_view.ListFileToSave(Said(Texts::kExportTitle), Said(Texts::kListFileFilter));
    if (file.isEmpty())
        return;
    m_transfer.Export(FileBytes(file), [this](const StepTransferResult& result) {
        m_view.SayListAction(QString::fromStdString(result.message));
    });
}

void ListActions::ImportList() {
    if (m_cycle.Running())
        return;
    const QString file = m_view.ListFileToOpen(Said(Texts::kImportTitle), Said(Texts::kListFileFilter));
    if (file.isEmpty())
        return;
    m_transfer.Import(FileBytes(file), [this](const StepTransferResult& result) {
        m_view.SayListAction(QString::fromStdString(result.message));
    });
}

void ListActions::ShowImported() {
    // Written through a connection whose changes the list does not hear of: it is read again. The
    // new steps follow the others, in stored order; a long list is read while the window answers.
    m_listed.ReadAgain();
    m_listed.ReadingLongListBeside([this] { m_view.ResetEditor(); });
}

void ListActions::Add() {
    const std::pair<int, int> choices = m_view.EditorComboPositions();
    const EditOutcome outcome = m_editor.Add();
    switch (outcome.kind) {
    case EditOutcome::Kind::Incomplete:
        m_view.SayListAction(outcome.message);
        m_view.EnableEditorControl(EditorControl::Update, false);
        m_view.EnableEditorControl(EditorControl::Order, !m_cycle.Running()); // locked while a cycle runs
        m_view.FocusEditorControl(EditorControl::Order);
        return;
    case EditOutcome::Kind::Taken:
    case EditOutcome::Kind::Changed:
        m_view.SayListAction(outcome.message);
        m_view.ResetEditor(); // the list as the file holds it now
        return;
    case EditOutcome::Kind::DatabaseError:
        m_view.SayListAction(outcome.message);
        // Nothing was stored: the typed step comes back into the editor, its two choices included,
        // so that it is not lost and a second try stores what was meant.
        m_view.PutEditorTexts(m_editor.Values());
        m_view.PutEditorComboPositions(choices);
        return;
    case EditOutcome::Kind::Done:
        break;
    }
    m_view.SayListAction(outcome.message);
    m_view.ResetEditor();
    m_listed.SortByOrder();
}

void ListActions::Update() {
    const EditOutcome outcome = m_editor.Update();
    if (outcome.kind == EditOutcome::Kind::Incomplete) {
        m_view.SayListAction(outcome.message);
        m_view.FocusEditorControl(EditorControl::Content);
        return;
    }
    if (ShowFailure(outcome))
        return;
    m_listed.Load();
    m_view.EnableEditorControl(EditorControl::Update, false);
    m_view.ClearEditor();
    m_view.EnableEditorControl(EditorControl::Order, !m_cycle.Running()); // locked while a cycle runs
    m_view.ResetCombos();
}
