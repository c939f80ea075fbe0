/*
 * Holds the text rules behind the step list: numbering and ordering rows, building sort keys,
 * filtering number fields, choosing order numbers, and storing a combo's choice as text.
 * LoadOrderPermutation and SortPermutation only compute places; PlaceInLoadOrder is what moves
 * rows. Order numbers are matched as text, so PaddedOrder has to run before FindOrder. Nothing is
 * shared between calls except the converter that CodePageSortKey keeps for each thread.
 */
#include "rules/StepRules.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#ifndef _WIN32
#include <iconv.h>
#endif
#include <numeric>
#include <unordered_set>

// Column 7 and any number outside 0 to 7 give the last field. The reference points into this row
// and ends with it.
const std::string& StepRow::Column(int column) const {
    switch (column) {
    case 0:
        return loadNumber;
    case 1:
        return record.Serialnumber;
    case 2:
        return record.Str_title;
    case 3:
        return record.Str_x_axis;
    case 4:
        return record.Str_y_axis;
    case 5:
        return record.Str_delay;
    case 6:
        return record.Str_execution;
    default:
        return record.Str_implement_way;
    }
}

std::string LoadNumberText(std::size_t loadPosition) {
    std::string text = std::to_string(loadPosition + 1);
    if (text.size() < 2)
        text.insert(text.begin(), '0');
    return text;
}

long long LoadPositionOf(std::string_view loadNumber) {
    long long value = 0;
    const auto [end, error] =
        std::from_chars(loadNumber.data(), loadNumber.data() + loadNumber.size(), value);
    // The whole text must be a number of at least 1, so "12a", "00" and an empty text give -1,
    // while "01" gives 0.
    if (error != std::errc() || end != loadNumber.data() + loadNumber.size() || value < 1)
        return -1;
    return value - 1;
}

std::vector<std::size_t> LoadOrderPermutation(std::size_t n) {
    std::vector<std::size_t> order;
    order.reserve(n);
    // "01" to "09" come first: their leading "0" is below every other first digit.
    for (std::size_t k = 1; k <= std::min<std::size_t>(n, 9); ++k)
        order.push_back(k - 1);
    // Then 10 ... n in the byte order of their decimal texts, a walk of the decimal prefix tree.
    std::size_t current = 1;
    // Each pass visits one number from 1 to n; 1 to 9 are walked through but not added again. With
    // n = 12 the walk goes 1, 10, 11, 12, 2, ... 9 and adds positions 9, 10, 11.
    for (std::size_t visited = 0; visited < n; ++visited) {
        if (current >= 10)
            order.push_back(current - 1);
        if (current * 10 <= n) {
            current *= 10;
        } else {
            // Past n there is no sibling, so the walk climbs to the parent before stepping on: 12
            // becomes 1, then 2.
            if (current >= n)
                current /= 10;
            ++current;
            // A carry such as 19 to 20 has left the parent's children, so the zeros are stripped
            // and the walk goes on at 2.
            while (current % 10 == 0)
                current /= 10;
        }
    }
    return order;
}

// Expects the rows in load order. Each index occurs once in the permutation, so no row is moved
// from twice.
void PlaceInLoadOrder(std::vector<StepRow>& rows) {
    std::vector<StepRow> placed;
    placed.reserve(rows.size());
    for (const std::size_t from : LoadOrderPermutation(rows.size()))
        placed.push_back(std::move(rows[from]));
    rows = std::move(placed);
}

std::string_view SuffixAfterLastBackslash(std::string_view text) {
    // UTF-8 never uses the byte 0x5C inside a multi-byte character.
    const std::size_t at = text.rfind('\\');
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

int ComboPositionOf(std::string_view text) {
    const std::string_view suffix = SuffixAfterLastBackslash(text);
    long long value = 0;
    for (const char c : suffix) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Stopping here keeps the value within int for the cast below. A suffix without leading
        // digits gives 0, not -1.
        if (value > 1000000)
            return -1;
    }
    return static_cast<int>(value);
}

// Windows has its own (CodePageSortKeyWin32.cpp): no iconv there.
#ifndef _WIN32
std::string CodePageSortKey(std::string_view utf8) {
    // ASCII has the same bytes in GB18030, so such texts need no converter.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(utf8);
    thread_local iconv_t converter = iconv_open("GB18030", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::string(utf8);
    // Resets the converter, which outlives the call, to its initial state.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    // iconv advances both pointers and both counts up to where it stopped, so each pass resumes
    // there.
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            const std::size_t used = static_cast<std::size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            // The resize may move the buffer, so the write pointer is rebuilt from the count of
            // bytes used.
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        } else {
            // A byte that is not UTF-8: keep it as it is and go on.
            if (outLeft == 0)
                continue;
            *outPtr++ = *in++;
            --outLeft;
            --inLeft;
        }
    }
    out.resize(static_cast<std::size_t>(outPtr - out.data()));
    return out;
}
#endif

int CompareBytes(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    // memcmp compares bytes as unsigned; on a tie over the common length the shorter text comes
    // first, "10" before "100".
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::vector<std::size_t> SortPermutation(const std::vector<std::string>& keys, int direction) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const bool ascending = direction == -1;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = CompareBytes(keys[a], keys[b]);
        // Descending swaps the comparison instead of reversing the result, which would also
        // reverse equal keys: "b", "a", "b" gives 0, 2, 1.
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

std::string NumericFieldText(std::string_view text, bool keepLeadingMinus) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The minus is judged by its place in the input, not in the output: "-1a-2" becomes "-12",
        // but " -5" becomes "5".
        if ((c >= '0' && c <= '9') || c == '.' || (keepLeadingMinus && i == 0 && c == '-'))
            out.push_back(c);
    }
    return out;
}

// Pads by length alone: "5" becomes "05", an empty text "0", and "005" stays.
std::string PaddedOrder(std::string_view order) {
    if (order.size() >= 2)
        return std::string(order);
    // Appended, not prefixed: GCC 12 at -O3 warns wrongly about "0" + string.
    std::string padded = "0";
    padded += order;
    return padded;
}

long long FindOrder(const std::vector<std::string>& orders, std::string_view paddedOrder) {
    for (std::size_t i = 0; i < orders.size(); ++i)
        if (orders[i] == paddedOrder)
            return static_cast<long long>(i);
    return -1;
}

std::string NextFreeOrder(const std::vector<std::string>& orders) {
    const std::unordered_set<std::string> taken(orders.begin(), orders.end());
    // The leading digits, held below 10^11 (11 digits fill the field).
    constexpr unsigned long long kLimit = 100000000000ULL;
    unsigned long long highest = 0;
    for (const std::string& order : orders) {
        unsigned long long value = 0;
        for (const char c : order) {
            if (c < '0' || c > '9')
                break;
            // Clamping at every digit keeps a long run of digits from overflowing.
            value = std::min(value * 10 + static_cast<unsigned long long>(c - '0'), kLimit);
        }
        highest = std::max(highest, value);
    }
    unsigned long long next = highest + 1;
    if (next >= kLimit)
        next = 1;
    // One above the highest is free at once; the search only walks after a restart at 1. With
    // "01", "03" and "99999999999" it returns "02".
    while (taken.contains(PaddedOrder(std::to_string(next))))
        ++next;
    return PaddedOrder(std::to_string(next));
}

std::string ComboText(std::string_view itemText, int position) {
    return std::string(itemText) + "\\" + std::to_string(position);
}

std::string CodePagePrefix(std::string_view utf8, std::size_t maxBytes) {
    std::size_t bytes = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        // One UTF-8 character: its lead byte tells its length.
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t end = std::min(utf8.size(), at + length);
        // Each character is measured by its own conversion. With maxBytes 4, "a左键" counts 1, 3,
        // then 5, so "a左" is returned.
        const std::size_t encoded = CodePageSortKey(utf8.substr(at, end - at)).size();
        if (bytes + encoded > maxBytes)
            break;
        bytes += encoded;
        at = end;
    }
    return std::string(utf8.substr(0, at));
}
