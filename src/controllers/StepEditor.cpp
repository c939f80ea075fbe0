#include "controllers/StepEditor.h"

#include "controllers/StepRows.h"
#include "rules/StepRules.h"
#include "rules/Texts.h"
#include "storage/DatabaseError.h"

#include <algorithm>

namespace {
QString Said(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

std::vector<std::string> ListedOrders(const IStepRows& rows) {
    std::vector<std::string> orders;
    orders.reserve(rows.RowCount());
    for (std::size_t row = 0; row < rows.RowCount(); ++row)
        orders.push_back(rows.RowAt(row).record.Serialnumber);
    return orders;
}

EditOutcome Failed(const DatabaseError& error) {
    return {EditOutcome::Kind::DatabaseError, QString::fromStdString(error.ErrorText()), {}};
}
} // namespace

StepEditor::StepEditor(StepStore& store, const IStepRows& rows, IStepEditorView& view, QObject* parent)
    : QObject(parent), m_store(store), m_rows(rows), m_view(view) {}

bool StepEditor::TakeValues() {
    m_values = m_view.EditorFieldTexts();
    return std::none_of(m_values.begin(), m_values.end(), [](const QString& v) { return v.isEmpty(); });
}

template <class Write> EditOutcome StepEditor::Written(Write write) {
    try {
        if (write() == StepStore::Outcome::Changed)
            return {EditOutcome::Kind::Changed, Said(Texts::kFileChanged), {}};
    } catch (const DatabaseError& error) {
        return Failed(error);
    }
    return {};
}

EditOutcome StepEditor::Add() {
    if (!TakeValues())
        return {EditOutcome::Kind::Incomplete, Said(Texts::kFieldsEmpty), {}};
    const std::string order = PaddedOrder(Utf8(m_values[0]));
    if (FindOrder(ListedOrders(m_rows), order) >= 0)
        return {EditOutcome::Kind::Taken, Said(Texts::kOrderExists), {}};
    const auto [clickKind, button] = m_view.EditorChoices();
    m_view.ResetEditor();
    try {
        // The file decides, not the list: another program may have added the number since.
        const StepStore::Outcome outcome = m_store.AddUnlessTaken(
            {order, Utf8(m_values[1]), Utf8(m_values[2]), Utf8(m_values[3]), Utf8(m_values[4]), clickKind,
             button},
            [&order](const std::vector<std::string>& stored) { return FindOrder(stored, order) >= 0; });
        if (outcome == StepStore::Outcome::Changed)
            return {EditOutcome::Kind::Taken, Said(Texts::kOrderExists), {}};
    } catch (const DatabaseError& error) {
        return Failed(error);
    }
    return {EditOutcome::Kind::Done, Said(Texts::kAdded), order};
}

EditOutcome StepEditor::Update() {
    if (!TakeValues() || m_rows.RowCount() == 0)
        return {EditOutcome::Kind::Incomplete, Said(Texts::kFieldsEmpty), {}};
    StepRecord values = m_selected.record;
    values.Str_title = Utf8(m_values[1]);
    values.Str_x_axis = Utf8(m_values[2]);
    values.Str_y_axis = Utf8(m_values[3]);
    values.Str_delay = Utf8(m_values[4]);
    std::tie(values.Str_execution, values.Str_implement_way) = m_view.EditorChoices();
    return Written([&] { return m_store.Update(m_selected.id, m_selected.record, values); });
}

EditOutcome StepEditor::Delete(const StepRow& shown) {
    return Written([&] { return m_store.Delete(shown.id, shown.record); });
}

EditOutcome StepEditor::Swap(const StepRow& moved, const StepRow& other) {
    return Written([&] { return m_store.SwapPlaces({moved.id, moved.record}, {other.id, other.record}); });
}

EditOutcome StepEditor::Copy(const StepRow& source) {
    StepRecord copy = source.record;
    copy.Serialnumber = NextFreeOrder(ListedOrders(m_rows));
    EditOutcome outcome = Written([&] { return m_store.AddCopy({source.id, source.record}, copy); });
    outcome.order = copy.Serialnumber;
    return outcome;
}
