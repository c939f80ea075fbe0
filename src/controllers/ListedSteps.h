#pragma once

#include "rules/PackedStepRows.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class Connection;
class DatabaseError;
class StepStore;

// The step list as its reading and its order see it: the rows it shows and the window around it.
class IStepListView {
public:
    virtual ~IStepListView() = default;
    // The new rows in one step, in the order the list shows them.
    virtual void ShowRows(PackedStepRows rows) = 0;
    virtual void ClearRows() = 0;
    // No row selected and none current, as with a new list.
    virtual void ClearSelection() = 0;
    // Place i takes the row now at order[i]; selections move with their rows.
    virtual void ReorderRows(const std::vector<std::size_t>& order) = 0;
    virtual std::size_t ShownRowCount() const = 0;
    virtual int ShownColumnCount() const = 0;
    // A cell's text (column 0: the load number), valid until the rows change.
    virtual std::string_view CellText(std::size_t row, int column) const = 0;
    // The window takes input; it does not while a long list is read beside it.
    virtual void EnableWindow(bool enabled) = 0;
    // The list could not be read: the database error's text.
    virtual void SayReadError(const QString& text) = 0;
};

// The steps the list shows: read through the step store, and kept in their load order or sorted by a
// column. A read when nothing was written since the last one and the list is still in its load order
// is skipped: the rows shown are what it would give. A list of more than kLongList steps may be read
// on a connection of its own in another thread (at start-up and after an import) and is then shown in
// one step; meanwhile the window is disabled with an empty list, and whatever needs the list at once
// (another read, a start of the cycle) waits for it.
class ListedSteps final : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kLongList = 10000;

    // connection: the store's, whose file a read beside the window opens again with the same access.
    // importing: whether an import runs, which keeps the window disabled after such a read.
    ListedSteps(const Connection& connection, StepStore& store, IStepListView& view,
                std::function<bool()> importing, QObject* parent = nullptr);
    // Ends a read beside the window, without showing it.
    ~ListedSteps() override;

    // Reads the list again (waiting first for a read beside the window), unless nothing changed.
    void Load();
    // Runs `reset`: a Load inside it reads a long list beside the window.
    void ReadingLongListBeside(const std::function<void()>& reset);
    // Waits for a read beside the window to end and shows its list (nothing when none runs).
    void FinishRead();
    // Ends a read beside the window without showing it (the window is going).
    void StopRead();
    bool Loading() const { return m_read != nullptr; }
    // The file was written where the store's change count does not show it (an import's own
    // connection): the next Load reads.
    void ReadAgain() { m_inLoadOrder = false; }

    // A click on a column's header: the rows by that column's texts in the code page, in the present
    // direction (the first click descending); the direction alternates at every click, on every
    // column, also on an empty list.
    void SortByColumn(int column);
    // Ascending by order number; the next header click sorts ascending too.
    void SortByOrder();
    // The rows in ascending order of their order numbers, as a sort by order would show them.
    std::vector<std::size_t> RowsByOrder() const;
    // The direction the next header click sorts in: -1 ascending, +1 descending.
    int SortDirection() const { return m_sortDirection; }
    // The rows are shown in the order they were read (no sort since).
    bool InLoadOrder() const { return m_inLoadOrder; }

private:
    struct BackgroundRead;
    void StartRead();
    void ShowRead(const std::shared_ptr<BackgroundRead>& read);
    // A read failed: an empty list, which the next Load reads again, and why.
    void ShowReadError(const DatabaseError& error);
    // The sort keys of one column as they stand when the sort begins.
    std::vector<std::string> ColumnKeys(int column) const;

    const Connection& m_connection;
    StepStore& m_store;
    IStepListView& m_view;
    std::function<bool()> m_importing;
    int m_sortDirection = +1;
    bool m_inLoadOrder = false;
    bool m_readLongListBeside = false;
    std::shared_ptr<BackgroundRead> m_read;
};
