#pragma once

#include "controllers/StepEditor.h"
#include "rules/StepRecord.h"

#include <QObject>
#include <QString>
#include <functional>
#include <utility>

class ExecutionCycle;
class IStepRows;
class ListTransfer;
class ListedSteps;
class TestClick;

// Which of the list menu's items can be chosen.
struct ListMenuStates {
    bool moveUp = false;
    bool moveDown = false;
    bool test = false;
    bool copy = false;
    bool remove = false;
    bool exportList = false;
    bool importList = false;
    friend bool operator==(const ListMenuStates&, const ListMenuStates&) = default;
};

// The editor's controls that the outcome of an action touches.
enum class EditorControl { Order, Content, Update };

// The list, its menu and the editor as the list's actions see them.
class IListActionsView {
public:
    virtual ~IListActionsView() = default;
    // The selected row nearest the top of the list, or -1.
    virtual int TopSelectedRow() const = 0;
    // Selects the first row that matches, alone, and shows it.
    virtual void SelectRowWhere(const std::function<bool(const StepRow&)>& match) = 0;
    virtual void ShowMenuStates(const ListMenuStates& states) = 0;
    // The editor reset, as IStepEditorView's: the list read again, the fields emptied, the combos reset.
    virtual void ResetEditor() = 0;
    // The five fields emptied, in their order.
    virtual void ClearEditor() = 0;
    // The combos back to their first choices.
    virtual void ResetCombos() = 0;
    // The texts into the five fields, where they differ.
    virtual void PutEditorTexts(const EditorTexts& texts) = 0;
    // The positions chosen in the two combos (the click's kind, its button; -1 for none), and back.
    virtual std::pair<int, int> EditorComboPositions() const = 0;
    virtual void PutEditorComboPositions(std::pair<int, int> positions) = 0;
    virtual void EnableEditorControl(EditorControl control, bool enabled) = 0;
    virtual void FocusEditorControl(EditorControl control) = 0;
    // A warning box, when the message queue lets it open.
    virtual void SayListAction(const QString& text) = 0;
    // A question answered before this returns; the focus comes back to the window after it.
    virtual bool AskYesNo(const QString& text, const QString& caption) = 0;
    // The file dialogs of the export and the import: the name chosen, empty when cancelled.
    virtual QString ListFileToSave(const QString& title, const QString& filter) = 0;
    virtual QString ListFileToOpen(const QString& title, const QString& filter) = 0;
};

// What the person's actions on the list and the editor's buttons come to: the list menu's items
// (move up and down in order-number order, the test click, copy, delete, export, import) and which
// of them can be chosen, the editor's add and update, and what each outcome shows. Every action on a
// row refuses while the cycle runs and without a selected row; the export and the import refuse
// while it runs. The writes are StepEditor's, the rows' order ListedSteps', the test click
// TestClick's and the file transfers ListTransfer's.
class ListActions final : public QObject {
    Q_OBJECT
public:
    ListActions(StepEditor& editor, ListedSteps& listed, TestClick& testClick, ListTransfer& transfer,
                const ExecutionCycle& cycle, const IStepRows& rows, IListActionsView& view,
                QObject* parent = nullptr);

    // The menu's items for the selected row and the cycle's state.
    void UpdateMenu();
    // Swaps the selected step's place with its neighbour's in the list sorted by order: -1 the one
    // above, +1 the one below; then the list sorted by order, with the moved step selected.
    void Move(int direction);
    // The selected step's click, as a pass makes it, once the menu has gone.
    void Test();
    // A copy of the selected step under the next free order number, then selected.
    void Copy();
    // The selected step, once the person confirms.
    void Delete();
    void ExportList();
    void ImportList();
    // The editor's buttons: a new step from the fields, the selected step changed.
    void Add();
    void Update();

private:
    // A change of the list that wrote nothing: says why (when the file changed under it, the editor
    // is reset, which reads the list again) and returns true.
    bool ShowFailure(const EditOutcome& outcome);
    // An import stored its steps: the list is read again.
    void ShowImported();

    StepEditor& m_editor;
    ListedSteps& m_listed;
    TestClick& m_testClick;
    ListTransfer& m_transfer;
    const ExecutionCycle& m_cycle;
    const IStepRows& m_rows;
    IListActionsView& m_view;
};
