#pragma once

#include "rules/StepRecord.h"
#include "storage/StepStore.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

class IStepRows;

// What a change of the list came to, and what to tell the person.
struct EditOutcome {
    enum class Kind {
        Done,          // written (an add says so)
        Incomplete,    // a field was empty: nothing written
        Taken,         // the order number is held by a listed or stored step: nothing written
        Changed,       // another program changed the step since the list was read: nothing written
        DatabaseError, // the write failed
    };
    Kind kind = Kind::Done;
    QString message;   // empty when there is nothing to say
    std::string order; // of the step an add or a copy stored
};

// The editor's five fields: order, content, x, y, delay.
using EditorTexts = std::array<QString, 5>;

// The step editor as its controller sees it.
class IStepEditorView {
public:
    virtual ~IStepEditorView() = default;
    // What the five fields stand for (a text longer than its field, whole).
    virtual EditorTexts EditorFieldTexts() const = 0;
    // The stored texts of the two combos' choices: the click's kind, its button.
    virtual std::pair<std::string, std::string> EditorChoices() const = 0;
    // The editor reset: the list read again, the fields emptied, the combos reset.
    virtual void ResetEditor() = 0;
};

// The step editor: the values last taken from its fields, the step last selected in the list, and
// the changes of the list it writes (add, update, delete, and the list menu's move and copy). The
// file decides, not the list: every write names the step by its id and what the list showed, and
// writes nothing when the file no longer holds that.
class StepEditor final : public QObject {
    Q_OBJECT
public:
    StepEditor(StepStore& store, const IStepRows& rows, IStepEditorView& view, QObject* parent = nullptr);

    // The values as last taken from the fields (by an add or an update).
    const EditorTexts& Values() const { return m_values; }
    // The step last clicked, as the list showed it: an update writes only while the file still holds it.
    void Select(const StepRow& row) { m_selected = {row.id, row.record}; }
    std::int64_t SelectedId() const { return m_selected.id; }

    // A new step from the fields, unless one is empty or its order number is taken.
    EditOutcome Add();
    // The selected step's fields but the order number from the fields, unless the list is empty or a
    // field is.
    EditOutcome Update();
    EditOutcome Delete(const StepRow& shown);
    // The two steps change places in the order (each keeps its order number).
    EditOutcome Swap(const StepRow& moved, const StepRow& other);
    // A copy of the step under a free order number (NextFreeOrder of the listed ones).
    EditOutcome Copy(const StepRow& source);

private:
    // Takes the fields' texts as the values; false when one is empty.
    bool TakeValues();
    // The outcome of a conditional write; a failure says why.
    template <class Write> EditOutcome Written(Write write);

    StepStore& m_store;
    const IStepRows& m_rows;
    IStepEditorView& m_view;
    EditorTexts m_values;
    StoredStep m_selected;
};
