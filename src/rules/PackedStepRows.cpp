/*
 * Packs rows into large character blocks and reads them back as views. Append works out the eight
 * tags first, reserves the exact space in one piece, then writes tags and inline texts; Column
 * walks the same sequence from the row's start. Texts in the shared columns go through SharedIndex
 * and leave just a tag in the block, unless they are too long or the table is full, when they are
 * stored inline like the others.
 */
#include "rules/PackedStepRows.h"

#include <algorithm>
#include <cstring>

namespace {
// A shared text is short, and there are few of them: a list of free-form delays is held as it is.
constexpr std::size_t kLongestShared = 64;
// The largest index is 65535, so its tag, 131071, takes three bytes at most.
constexpr std::size_t kMostShared = 1 << 16;

// Each text is a tag, then its bytes: the tag is the length times two, or, for a shared text, its
// index times two plus one; written 7 bits a byte, low bits first.
std::size_t TagBytes(std::uint64_t tag) {
    std::size_t bytes = 1;
    while (tag >= 0x80) {
        tag >>= 7;
        ++bytes;
    }
    return bytes;
}

// An inline text of 100 bytes has the tag 200, written as 0xC8 0x01: the low seven bits with the
// continuation bit set, then the rest. TagBytes must count exactly what this writes, since Append
// reserves space by it.
char* PutTag(char* at, std::uint64_t tag) {
    while (tag >= 0x80) {
        *at++ = static_cast<char>((tag & 0x7F) | 0x80);
        tag >>= 7;
    }
    *at++ = static_cast<char>(tag);
    return at;
}

const char* GetTag(const char* at, std::uint64_t& tag) {
    tag = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        tag |= std::uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80))
            return at;
    }
}
} // namespace

std::int64_t PackedStepRows::SharedIndex(std::string_view text) {
    if (text.size() > kLongestShared)
        return -1;
    if (const auto it = m_sharedIndex.find(text); it != m_sharedIndex.end())
        return it->second;
    if (m_shared.size() >= kMostShared)
        return -1;
    // The map's key is a view of the string held here. A deque doesn't move its elements when it
    // grows at the end; a vector would, and would leave the keys dangling.
    const std::string& held = m_shared.emplace_back(text);
    const auto index = static_cast<std::uint32_t>(m_shared.size() - 1);
    m_sharedIndex.emplace(std::string_view(held), index);
    return index;
}

char* PackedStepRows::Reserve(std::size_t bytes, std::uint32_t& block, std::uint32_t& offset) {
    // A row is never split between blocks, because Column reads it as one run of bytes. What is
    // left at the end of the old block stays unused.
    if (m_blocks.empty() || m_blockSizes.back() - m_used < bytes) {
        // A row longer than a block gets a block of its own size.
        const std::size_t size = std::max(bytes, kBlockBytes);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_blockSizes.push_back(size);
        m_used = 0;
    }
    block = static_cast<std::uint32_t>(m_blocks.size() - 1);
    offset = static_cast<std::uint32_t>(m_used);
    m_used += bytes;
    return m_blocks.back().get() + offset;
}

void PackedStepRows::Append(std::int64_t id, const std::array<std::string_view, 8>& columns) {
    std::array<std::uint64_t, 8> tags{};
    std::size_t bytes = 0;
    for (int column = 0; column < 8; ++column) {
        const std::string_view text = columns[static_cast<std::size_t>(column)];
        const std::int64_t shared = Shared(column) ? SharedIndex(text) : -1;
        std::uint64_t& tag = tags[static_cast<std::size_t>(column)];
        tag = shared >= 0 ? (static_cast<std::uint64_t>(shared) << 1) | 1 : std::uint64_t{text.size()} << 1;
        bytes += TagBytes(tag) + (shared >= 0 ? 0 : text.size());
    }
    Entry entry{id, 0, 0};
    char* at = Reserve(bytes, entry.block, entry.offset);
    for (std::size_t column = 0; column < 8; ++column) {
        at = PutTag(at, tags[column]);
        if (!(tags[column] & 1)) {
            // memcpy must not be given a null pointer even for zero bytes, and an empty view may
            // hold one.
            if (!columns[column].empty())
                std::memcpy(at, columns[column].data(), columns[column].size());
            at += columns[column].size();
        }
    }
    m_rows.push_back(entry);
}

void PackedStepRows::Append(const StepRow& row) {
    std::array<std::string_view, 8> columns;
    for (int column = 0; column < 8; ++column)
        columns[static_cast<std::size_t>(column)] = row.Column(column);
    Append(row.id, columns);
}

std::string_view PackedStepRows::Column(std::size_t row, int column) const {
    const Entry& entry = m_rows[row];
    const char* at = m_blocks[entry.block].get() + entry.offset;
    // There is no table of column offsets: reaching a column means decoding the tags before it,
    // and inline texts are stepped over by their size. The column must be 0 to 7, or the walk runs
    // on into whatever follows the row.
    for (int skipped = 0;; ++skipped) {
        std::uint64_t tag = 0;
        at = GetTag(at, tag);
        if (tag & 1) {
            if (skipped == column)
                return m_shared[tag >> 1];
            continue;
        }
        const std::size_t size = tag >> 1;
        if (skipped == column)
            return {at, size};
        at += size;
    }
}

StepRow PackedStepRows::Row(std::size_t row) const {
    StepRow step;
    step.id = Id(row);
    std::string* fields[] = {&step.loadNumber,           &step.record.Serialnumber,
                             &step.record.Str_title,     &step.record.Str_x_axis,
                             &step.record.Str_y_axis,    &step.record.Str_delay,
                             &step.record.Str_execution, &step.record.Str_implement_way};
    for (int column = 0; column < 8; ++column)
        *fields[column] = std::string(Column(row, column));
    return step;
}

void PackedStepRows::Reorder(const std::vector<std::size_t>& order) {
    if (order.size() != m_rows.size())
        return;
    std::vector<Entry> placed;
    placed.reserve(order.size());
    // Just the 16-byte entries move; the texts stay in their blocks, so views taken earlier remain
    // valid. Each index must be below Size().
    for (const std::size_t from : order)
        placed.push_back(m_rows[from]);
    m_rows = std::move(placed);
}

void PackedStepRows::Clear() {
    *this = PackedStepRows();
}

std::size_t PackedStepRows::HeldBytes() const {
    // Blocks count at their full size, unused tail included.
    std::size_t bytes = m_rows.capacity() * sizeof(Entry);
    for (const std::size_t size : m_blockSizes)
        bytes += size;
    return bytes;
}
