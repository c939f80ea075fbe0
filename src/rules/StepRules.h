#pragma once

#include "rules/StepRecord.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The load number of the row at 0-based load position: "01" ... "09", "10", ... "100".
std::string LoadNumberText(std::size_t loadPosition);

// Inverse of LoadNumberText: the load position a column-0 text names, -1 when it names none.
long long LoadPositionOf(std::string_view loadNumber);

// Places rows in ascending byte order of their column-0 text, as the list keeps them when they are
// inserted one by one ("100" between "10" and "11"). Linear in the number of rows.
void PlaceInLoadOrder(std::vector<StepRow>& rows);
// The same order as a permutation of n rows read in load order: result[i] is the load position of
// the row at place i.
std::vector<std::size_t> LoadOrderPermutation(std::size_t n);

// The part of a combo text after its last backslash (the whole text when there is none).
std::string_view SuffixAfterLastBackslash(std::string_view text);

// The combo position a stored combo text names: the leading number of its suffix.
int ComboPositionOf(std::string_view text);

// Sort keys: the texts in the code page of simplified Chinese (GB18030, which agrees with code page
// 936 on every character that code page has), compared byte by byte as unsigned values.
std::string CodePageSortKey(std::string_view utf8);
// Negative, zero or positive as a compares below, equal to or above b, bytes taken as unsigned.
int CompareBytes(std::string_view a, std::string_view b);

// The list order of a header sort: with direction -1 ascending, otherwise descending. Rows with equal
// keys keep their present order. Returns the permutation: result[i] is the present place of the row
// that goes to place i.
std::vector<std::size_t> SortPermutation(const std::vector<std::string>& keys, int direction);

// The direction for the next header click.
inline int NextSortDirection(int direction) {
    return direction >= 0 ? -1 : +1;
}

// The input rule of the order, x and y fields: only the digits and "." stay, in their order. With
// keepLeadingMinus (the x and y fields) a "-" that starts the text stays too, so that a position left
// of or above the primary monitor keeps its sign. Works on UTF-8: a character of several bytes has no
// byte that is a digit, so it goes whole.
std::string NumericFieldText(std::string_view text, bool keepLeadingMinus = false);

// The order number as it is stored and compared: a one-character entry gets a "0" in front.
std::string PaddedOrder(std::string_view order);

// The 0-based place of the first row whose order (column 1) equals the padded order, or -1.
long long FindOrder(const std::vector<std::string>& orders, std::string_view paddedOrder);

// The order number of a copy: one above the highest whole number the orders begin with, padded,
// or, where that would not fit the order field, the lowest whole number no order holds.
std::string NextFreeOrder(const std::vector<std::string>& orders);

// A combo's choice as it is stored: the item's text, a backslash and its position.
std::string ComboText(std::string_view itemText, int position);

// The longest start of a text that fits maxBytes in the code page of simplified Chinese, never cut
// inside a character (the notification icon's tip holds 63 bytes of it).
std::string CodePagePrefix(std::string_view utf8, std::size_t maxBytes);

// The most characters the editor's number fields (order, x, y, delay, period) hold: a 32-bit number
// with its sign; and the most the content field holds. Counted in UTF-16 units, as the fields count.
inline constexpr int kNumberFieldLength = 11;
inline constexpr int kNoteFieldLength = 4096;
