#pragma once

#include "rules/StepRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The rows of a step list held compactly, for lists of a million steps: a row's eight texts (the load
// number and the seven fields) lie end to end in blocks of 1 MiB, and a row itself is its stored id
// and where its texts begin (16 bytes). The delay, click-kind and button texts repeat from row to
// row: each distinct short one is held once and the row names it. A row reads back as string views
// into the blocks, valid while the rows live and are not cleared.
class PackedStepRows final {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    PackedStepRows() = default;
    PackedStepRows(PackedStepRows&&) noexcept = default;
    PackedStepRows& operator=(PackedStepRows&&) noexcept = default;
    PackedStepRows(const PackedStepRows&) = delete;
    PackedStepRows& operator=(const PackedStepRows&) = delete;

    // Appends a row: the load number (column 0) and the seven fields (columns 1 to 7).
    void Append(std::int64_t id, const std::array<std::string_view, 8>& columns);
    void Append(const StepRow& row);

    std::size_t Size() const { return m_rows.size(); }
    bool Empty() const { return m_rows.empty(); }
    std::int64_t Id(std::size_t row) const { return m_rows[row].id; }
    // The text of a column, 0 to 7 (0: the load number).
    std::string_view Column(std::size_t row, int column) const;
    // The row as a step row of its own.
    StepRow Row(std::size_t row) const;

    // Place i takes the row now at order[i]; an order of another length changes nothing.
    void Reorder(const std::vector<std::size_t>& order);
    // Frees every block.
    void Clear();

    // The bytes held for texts and rows (for measurements).
    std::size_t HeldBytes() const;

private:
    struct Entry {
        std::int64_t id;
        std::uint32_t block;
        std::uint32_t offset;
    };
    // A column whose short texts are held once: the delay and the two combo texts.
    static bool Shared(int column) { return column >= 5; }
    // The index of a shared text, or -1 when it is too long or there are too many of them.
    std::int64_t SharedIndex(std::string_view text);
    char* Reserve(std::size_t bytes, std::uint32_t& block, std::uint32_t& offset);

    std::vector<Entry> m_rows;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::size_t> m_blockSizes;
    std::size_t m_used = 0; // bytes used in the last block
    std::deque<std::string> m_shared;
    std::unordered_map<std::string_view, std::uint32_t> m_sharedIndex;
};
