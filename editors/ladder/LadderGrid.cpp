/*
 * Records which element covers each cell: SetRange clips a rectangle to the fixed table and, if
 * part of it lies outside, also keeps it whole in the overflow list, while Get picks one store by
 * the cell's position. Pointers are borrowed.
 */
#include "editors/ladder/LadderGrid.h"

#include <algorithm>

namespace plc {

void CLadderGrid::Clear() {
    std::fill(m_cells.begin(), m_cells.end(), nullptr);
    m_overflow.clear();
}

void CLadderGrid::Set(int32_t column, int32_t row, CLadderNode* node) { SetRange(column, row, 1, 1, node); }

void CLadderGrid::SetRange(int32_t column, int32_t row, int32_t width, int32_t height, CLadderNode* node) {
    if (width <= 0 || height <= 0) return;
    // Sums are 64-bit so that column + width cannot overflow. Column 18 with width 5 ends at 23:
    // columns 18 and 19 enter the table, and the full rectangle the list.
    int64_t right = int64_t{column} + width;
    int64_t bottom = int64_t{row} + height;
    for (int64_t r = std::max<int64_t>(row, 0); r < std::min<int64_t>(bottom, kRows); ++r)
        for (int64_t c = std::max<int64_t>(column, 0); c < std::min<int64_t>(right, kColumns); ++c)
            m_cells[static_cast<size_t>(c + r * kColumns)] = node;
    if (column < 0 || row < 0 || right > kColumns || bottom > kRows)
        m_overflow.push_back({column, row, width, height, node});
}

CLadderNode* CLadderGrid::Get(int32_t column, int32_t row) const {
    if (column >= 0 && column < kColumns && row >= 0 && row < kRows)
        return m_cells[static_cast<size_t>(column + row * kColumns)];
    for (auto it = m_overflow.rbegin(); it != m_overflow.rend(); ++it)
        if (column >= it->column && int64_t{column} < int64_t{it->column} + it->width && row >= it->row &&
            int64_t{row} < int64_t{it->row} + it->height)
            return it->node;
    return nullptr;
}

}  // namespace plc
