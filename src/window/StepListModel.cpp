/*
 * Serves the step list's cells to its views from packed rows and keeps one row marked. SetRows
 * swaps in a new list under a model reset, while Reorder permutes the present rows and carries
 * marks and persistent indexes along. A mark travels in two stages: SetMarkedRow records it and
 * queues ShowMark, which later announces the row that lost it and the row that gained it. Painting
 * reads m_marked directly, so a repaint in between can already show the new mark.
 */
#include "window/StepListModel.h"

#include "rules/Texts.h"
#include "window/ControlTable.h"
#include "window/QText.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <utility>

int StepListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.Size());
}

int StepListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(StepListColumns().size());
}

QVariant StepListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // A cell shows at most kShownCharacters characters: laying out megabytes of text at every
        // paint would freeze the window. The editor and the database keep the whole text.
        const std::string_view text = Cell(index.row(), index.column());
        // The cut at 1024 bytes can split a character, but that much valid UTF-8 decodes to at
        // least 341 UTF-16 units, so truncating to 256 drops the broken end.
        const std::size_t bytes = std::min(text.size(), kShownCharacters * 4); // UTF-8: at most 4 a character
        QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(bytes));
        if (bytes == text.size() && shown.size() <= static_cast<qsizetype>(kShownCharacters))
            return shown;
        shown.truncate(static_cast<qsizetype>(kShownCharacters));
        // QString counts UTF-16 units, so the cut can fall inside a surrogate pair; the lone first
        // half goes.
        if (!shown.isEmpty() && shown.back().isHighSurrogate())
            shown.chop(1);
        return shown + QChar(0x2026);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (index.row() == m_marked) {
        // Amber, unlike the selection's blue and grey; the text black, as the disabled list's grey
        // would be hard to read on it.
        if (role == Qt::BackgroundRole)
            return QBrush(QColor(0xFF, 0xD5, 0x4F));
        if (role == Qt::ForegroundRole)
            return QBrush(Qt::black);
        if (role == Qt::AccessibleDescriptionRole)
            return QText(Texts::kNextClickRow);
    }
    return {};
}

void StepListModel::SetMarkedRow(int row) {
    m_marked = row >= 0 && row < rowCount() ? row : -1;
    // A queued ShowMark reads m_marked when it runs, so marks 3, 4 and 5 set before then cost one
    // update, straight to 5.
    if (m_showPending || m_marked == m_shownMark)
        return;
    m_showPending = true;
    QMetaObject::invokeMethod(this, &StepListModel::ShowMark, Qt::QueuedConnection);
}

void StepListModel::ShowMark() {
    // Cleared before any signal, so that a slot setting another mark can queue a new call.
    m_showPending = false;
    if (m_marked == m_shownMark)
        return;
    MarkChanged(std::exchange(m_shownMark, m_marked));
    MarkChanged(m_marked);
    if (m_marked >= 0)
        emit markShown(m_marked);
}

void StepListModel::MarkChanged(int row) {
    if (row < 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ForegroundRole, Qt::AccessibleDescriptionRole});
}

QVariant StepListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(StepListColumns()[static_cast<std::size_t>(section)].title);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void StepListModel::Clear() {
    SetRows(PackedStepRows());
}

void StepListModel::SetRows(PackedStepRows rows) {
    const std::size_t heldBefore = m_rows.HeldBytes();
    beginResetModel();
    m_rows = std::move(rows);
    // With both equal, a ShowMark still queued from the old list finds nothing to tell.
    m_marked = m_shownMark = -1;
    endResetModel();
#ifdef __GLIBC__
    // A long list freed, or the temporaries of a long read, leave their pages with the allocator,
    // which keeps them for the process until asked: they go back to the system.
    if (heldBefore >= kReleaseAfterBytes || m_rows.HeldBytes() >= kReleaseAfterBytes)
        malloc_trim(0);
#else
    (void)heldBefore;
#endif
}

void StepListModel::SetRows(const std::vector<StepRow>& rows) {
    PackedStepRows packed;
    for (const StepRow& row : rows)
        packed.Append(row);
    SetRows(std::move(packed));
}

void StepListModel::Reorder(const std::vector<std::size_t>& order) {
    // Only the length is checked: the caller must pass each row number exactly once, as the
    // entries index newPlace.
    if (order.size() != m_rows.Size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of order, from old row to new: order {2, 0, 1} gives {1, 2, 0}, so old row 2
    // lands at 0.
    std::vector<int> newPlace(order.size());
    for (std::size_t place = 0; place < order.size(); ++place)
        newPlace[order[place]] = static_cast<int>(place);
    m_rows.Reorder(order);
    for (int* mark : {&m_marked, &m_shownMark})
        if (*mark >= 0)
            *mark = newPlace[static_cast<std::size_t>(*mark)];
    // Read after layoutAboutToBeChanged, since views may create persistent indexes in answer to
    // it; these still hold the old row numbers.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << createIndex(newPlace[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
