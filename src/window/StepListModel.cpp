#include "window/StepListModel.h"

#include "window/ControlTable.h"

#include <algorithm>

int StepListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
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
        const std::string& text = Row(index.row()).Column(index.column());
        const std::size_t bytes = std::min(text.size(), kShownCharacters * 4); // UTF-8: at most 4 a character
        QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(bytes));
        if (bytes == text.size() && shown.size() <= static_cast<qsizetype>(kShownCharacters))
            return shown;
        shown.truncate(static_cast<qsizetype>(kShownCharacters));
        if (!shown.isEmpty() && shown.back().isHighSurrogate())
            shown.chop(1);
        return shown + QChar(0x2026);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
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
    SetRows({});
}

void StepListModel::SetRows(std::vector<StepRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void StepListModel::Reorder(const std::vector<std::size_t>& order) {
    if (order.size() != m_rows.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPlace(order.size());
    for (std::size_t place = 0; place < order.size(); ++place)
        newPlace[order[place]] = static_cast<int>(place);
    // The rows move in place, along the permutation's cycles: a second list of 100,000 rows would
    // cost more in fresh memory than the moves themselves.
    std::vector<bool> placed(order.size());
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        StepRow first = std::move(m_rows[start]);
        std::size_t place = start;
        for (;;) {
            placed[place] = true;
            const std::size_t from = order[place];
            if (from == start) {
                m_rows[place] = std::move(first);
                break;
            }
            m_rows[place] = std::move(m_rows[from]);
            place = from;
        }
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << createIndex(newPlace[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
