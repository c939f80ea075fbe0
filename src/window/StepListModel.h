#pragma once

#include "controllers/StepRows.h"
#include "rules/PackedStepRows.h"
#include "rules/StepRecord.h"

#include <QAbstractTableModel>
#include <vector>

// The rows of the step list in display order: the working copy of the steps that a pass reads.
class StepListModel final : public QAbstractTableModel, public IStepRows {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The longest text a cell shows; a longer one is cut there and ends in an ellipsis.
    static constexpr std::size_t kShownCharacters = 256;

    // Memory freed around a list this long or longer is handed back to the system.
    static constexpr std::size_t kReleaseAfterBytes = std::size_t{8} << 20;
    void Clear();
    // The new rows in one step, in the order the list shows them.
    void SetRows(PackedStepRows rows);
    void SetRows(const std::vector<StepRow>& rows);
    StepRow Row(int row) const { return m_rows.Row(static_cast<std::size_t>(row)); }
    // A cell's text (column 0: the load number), valid until the rows change.
    std::string_view Cell(int row, int column) const {
        return m_rows.Column(static_cast<std::size_t>(row), column);
    }
    std::int64_t IdAt(int row) const { return m_rows.Id(static_cast<std::size_t>(row)); }
    std::size_t RowCount() const override { return m_rows.Size(); }
    StepRow RowAt(std::size_t row) const override { return m_rows.Row(row); }
    const PackedStepRows& Rows() const { return m_rows; }
    // Reorders the rows: place i takes the row now at order[i]. Selections move with their rows.
    void Reorder(const std::vector<std::size_t>& order);

    // The row whose click comes next in a running pass, or -1: drawn on a background of its own, in
    // black also in the disabled list, and described to screen readers. A new list has none. The views
    // hear of it when the event loop next turns: a pass of rows without delay moves the mark many times
    // between two turns, and telling them each time would slow the pass.
    void SetMarkedRow(int row);
    int MarkedRow() const { return m_marked; }

signals:
    // The views have been told of a new mark on that row (so that a list can bring it into sight).
    void markShown(int row);

private:
    void ShowMark();
    void MarkChanged(int row);

    PackedStepRows m_rows;
    int m_marked = -1;
    int m_shownMark = -1; // the mark the views were last told of
    bool m_showPending = false;
};
