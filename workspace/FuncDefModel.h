#pragma once
// What the definition dialog of a new function or function block decides,
// without a toolkit: its three port lists (inputs, outputs, internal
// variables), the fields of the port being edited, insert, delete, move and
// select with their checks, the hit test and drawing of the block with its
// ports, the OK check, and the declaration text the new source file starts
// with. Every text is GBK.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBoxRequest.h"
#include "platform/Painter.h"

namespace plc {

inline constexpr char kFuncDefTitle[] = "功能/功能块定义";

// One port: name, data type, initial value (empty for none) and its position
// in its list.
struct FuncDefPort {
    std::string name;
    std::string type;
    std::string initValue;
    int32_t index = 0;
};

// The category of the selection; also the port-kind list's index.
enum PortCategory : int {
    kPortInput = 0,
    kPortOutput = 1,
    kPortInternal = 2,
    kPortNone = 4,
};

// The data-type list: "BOOL", "SINT", "INT", "DINT", "REAL", "TIME",
// "ARRAY", "BYTE", "WORD", "DWORD", "DATE".
inline constexpr int kFuncDefTypeCount = 11;
extern const char* const kFuncDefTypeNames[kFuncDefTypeCount];
// The port-kind list: "输入变量", "输出变量", "内部变量".
extern const char* const kFuncDefPortKindTexts[3];
// The fourth column of the port list per category: "VAR_INPUT", "VAR_OUTPUT", "VAR".
extern const char* const kFuncDefSectionTexts[3];

// A row of the port list.
struct FuncDefRow {
    std::string name;
    std::string type;
    std::string initValue;
    std::string section;  // "VAR_INPUT", "VAR_OUTPUT" or "VAR"
};

inline constexpr PaintColour kFuncDefBodyColour = Rgb(255, 128, 128);
inline constexpr PaintColour kFuncDefPortBoxColour = Rgb(128, 128, 128);
inline constexpr PaintColour kFuncDefSelectedText = Rgb(255, 255, 0);
inline constexpr PaintColour kFuncDefSelectedBack = Rgb(0, 64, 128);

class CFuncDefModel {
public:
    // Before Init: 1 function block (the default), 0 function; the POU's name.
    void SetFunctionBlock(bool functionBlock) { m_bFunctionBlock = functionBlock; }
    bool IsFunctionBlock() const { return m_bFunctionBlock; }
    void SetPouName(const std::string& name) { m_strPouName = name; }
    const std::string& PouName() const { return m_strPouName; }

    // The dialog opens: no type chosen, the first port kind; a function gets
    // its output at once (named like the function, "BOOL").
    void Init();

    // The fields of the port being edited.
    std::string m_strPortName = "port";
    std::string m_strInitValue;
    int m_nPortKind = kPortInput;
    int m_nTypeIndex = -1;  // -1: no type chosen

    // The insert button: the refusal (the insert ends) or nothing when the
    // port went in, in front of the selected port of its list or at the top.
    std::optional<MessageBoxRequest> InsertPort();
    // The delete button: the selected port leaves its list; nothing is then
    // selected. A function's output stays.
    void DeletePort();
    // The move buttons: the selected port swaps with its neighbour, if any.
    void MovePortUp();
    void MovePortDown();

    // A row of the port list was clicked (its section text and name).
    void SelectRow(const std::string& section, const std::string& name);
    // The port kind was chosen: the selection goes; "输出变量" in a function
    // selects the function's output.
    void ChoosePortKind(int kind);
    // A data type was chosen: it is the selected port's type at once.
    void ChooseType(int index);
    // The name field changed. The name is checked silently: a name that
    // fails, or differs from the selected port's, clears the selection.
    void EditPortName(const std::string& text);

    // The selection.
    int Category() const { return m_nCategory; }
    const FuncDefPort* SelectedPort() const;
    // The selected port is a function's output: name, insert and delete are
    // disabled.
    bool IsSelectionFixed() const;
    bool NameEnabled() const { return !IsSelectionFixed(); }
    bool InsertEnabled() const { return !IsSelectionFixed(); }
    bool DeleteEnabled() const { return SelectedPort() != nullptr && !IsSelectionFixed(); }

    // OK: a function needs exactly one output; the refusal keeps the dialog.
    std::optional<MessageBoxRequest> CheckOk() const;

    // The declaration text the new source file starts with; TRUE.
    bool BuildDeclaration(std::string& text) const;
    // Deletes every port.
    void ClearPorts();

    const std::vector<FuncDefPort>& Ports(int category) const;
    // The port list: inputs, outputs, internal variables.
    std::vector<FuncDefRow> Rows() const;

    // ---- The drawing ----
    // The drawing area's size and the drawing font's extent of "56" (the
    // width of a port box and the height of a port row).
    void Layout(PaintSize area, PaintSize extentOf56);
    // The font the drawing uses; the extent of "56" is measured in it.
    static PaintFont DrawingFont();
    // A click into the drawing: selects an input left of the body, an output
    // right of it, by row; nothing elsewhere.
    void SelectAt(PaintPoint point);
    void Draw(IPainter& painter) const;

    PaintRect m_rcBlock;
    PaintSize m_area;
    int m_nBoxWidth = 0;
    int m_nRowHeight = 0;

private:
    std::vector<FuncDefPort>& List(int category);
    void Select(int category, int index);
    void ClearSelection();
    void Renumber(int category);
    void MovePort(int delta);

    bool m_bFunctionBlock = true;
    std::string m_strPouName;
    std::vector<FuncDefPort> m_aInputs, m_aOutputs, m_aInternals;
    int m_nCategory = kPortNone;
    int m_nSelIndex = -1;  // in the list of the category
};

}  // namespace plc
