#pragma once
// The cell grid: which element each cell of the drawing shows, filled by
// layout and read by the mouse. 20 columns by 130 rows in a fixed table;
// cells beyond it (a loaded ladder past the editor's limits, a wide comment)
// kept as the rectangles elements registered, so no registration writes
// outside its store and none costs more than its element.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plc {

class CLadderNode;

class CLadderGrid {
public:
    static constexpr int32_t kColumns = 20;
    static constexpr int32_t kRows = 130;

    CLadderGrid() : m_cells(kColumns * kRows, nullptr) {}

    void Clear();
    void Set(int32_t column, int32_t row, CLadderNode* node);
    // Registers width x height cells from (column, row).
    void SetRange(int32_t column, int32_t row, int32_t width, int32_t height, CLadderNode* node);
    // The element in a cell; null for an empty cell or one outside both stores.
    CLadderNode* Get(int32_t column, int32_t row) const;
    size_t OverflowCount() const { return m_overflow.size(); }

private:
    struct Range {
        int32_t column, row, width, height;
        CLadderNode* node;
    };
    std::vector<CLadderNode*> m_cells;
    std::vector<Range> m_overflow;  // the last registered wins
};

}  // namespace plc
