#pragma once
// The 9-byte value cell of the runtime's value stacks, and the 32-bit handles
// that stand in a cell wherever a program keeps the place of another cell or
// of a code position (variable addresses, frame bases, instance data, return
// positions). A handle names an area and an index in it, never a raw address,
// so every access through it can be checked against the area's bounds.

#include <cstdint>
#include <cstring>

#include "platform/Bytes.h"

namespace plc {

// One value: an 8-byte value, either a 32-bit two's-complement integer in the
// first four bytes (the other four not significant) or an IEEE double, and
// the change flag. Cells follow each other at a stride of 9 bytes.
struct ValueCell {
    uint8_t m_value[8];
    uint8_t m_flag;  // 0 or 1: set by a store that changed the value

    int32_t GetInt() const { return GetLeInt32(m_value); }
    void SetInt(int32_t v) { PutLeInt32(m_value, v); }
    double GetDouble() const { return GetLeDouble(m_value); }
    void SetDouble(double v) { PutLeDouble(m_value, v); }
    // A handle held as the cell's integer.
    uint32_t GetHandle() const { return static_cast<uint32_t>(GetInt()); }
    void SetHandle(uint32_t h) { SetInt(static_cast<int32_t>(h)); }
    void Clear() { std::memset(this, 0, sizeof *this); }
};
static_assert(sizeof(ValueCell) == 9, "the cell layout is 9 bytes");

// The areas a handle can name.
enum class CellArea : uint32_t {
    None = 0,     // the null handle
    Stack = 1,    // the cells of the running program's own value stack
    Globals = 2,  // the cells of the resource's global value stack
    Code = 3,     // a byte offset in a POU's code stream
};

constexpr uint32_t kHandleAreaShift = 28;
constexpr uint32_t kHandleIndexMask = (1u << kHandleAreaShift) - 1;

constexpr uint32_t MakeHandle(CellArea area, uint32_t index) {
    return (static_cast<uint32_t>(area) << kHandleAreaShift) | (index & kHandleIndexMask);
}
constexpr CellArea HandleArea(uint32_t handle) { return static_cast<CellArea>(handle >> kHandleAreaShift); }
constexpr uint32_t HandleIndex(uint32_t handle) { return handle & kHandleIndexMask; }
constexpr uint32_t kNullHandle = 0;

// The five cells pushed for every POU call, by their position from the
// frame base.
struct CallFrame {
    static constexpr uint32_t kResult = 0;          // integer 0; a function's result
    static constexpr uint32_t kCallerFrame = 1;     // the caller's frame base (a Stack handle)
    static constexpr uint32_t kRestoreFrame = 2;    // the frame base that the return restores
    static constexpr uint32_t kReturnPosition = 3;  // 0, then where the caller goes on (a Code handle)
    static constexpr uint32_t kInstanceData = 4;    // the instance's first cell; 0 for functions
    static constexpr uint32_t kCells = 5;
};

}  // namespace plc
