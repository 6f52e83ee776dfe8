#pragma once
// What the add-block dialog decides, without a toolkit: the interfaces it
// offers (functions first, then function blocks), the category filter, the
// type list sorted in GBK byte order with each item's index into the offered
// interfaces, the chosen interface with its instance name, the OK check and
// the preview of the chosen block. Every text is GBK.

#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBoxRequest.h"
#include "platform/Painter.h"
#include "workspace/PouInterface.h"

namespace plc {

class CCompileService;

inline constexpr char kAddBlockTitle[] = "添加功能块/功能";

enum AddBlockCategory : int {
    kCategoryAll = 0,
    kCategoryFunctionBlocks = 1,
    kCategoryFunctions = 2,
};
// "全部", "功能块", "功能", in the combo box's order.
extern const char* const kAddBlockCategoryTexts[3];

// One item of the type list: its text and the index of its interface.
struct AddBlockTypeItem {
    std::string text;
    int index = 0;
};

class CAddBlockModel {
public:
    // The offered interfaces anew: every function, then every function
    // block; category "全部", the first type chosen when there is one.
    void Open(const std::vector<CPouInterface>& functions, const std::vector<CPouInterface>& functionBlocks);
    // The same from the compile service's lists (functions, then blocks).
    void Open(CCompileService& service);

    // The category combo's choice (an AddBlockCategory): the type list is
    // refilled and its first item chosen.
    void SetCategory(int category);
    int Category() const { return m_nCategory; }
    // The type list's row (-1: none).
    void SelectType(int row);
    int SelectedType() const { return m_nSelectedType; }
    const std::vector<AddBlockTypeItem>& TypeItems() const { return m_typeItems; }
    const std::vector<CPouInterface>& Offered() const { return m_offered; }

    // The instance edit's text.
    void SetInstanceName(const std::string& name);
    // The instance edit is enabled exactly while a block is chosen.
    bool IsBlockChosen() const { return m_bBlockChosen; }
    const CPouInterface& Chosen() const { return m_chosen; }

    // OK: the refusal box, the dialog staying open; nothing when it closes.
    // A chosen block's instance name must be a valid identifier (for a
    // function too); it is then stored trimmed.
    std::optional<MessageBoxRequest> CheckOk();
    // What the caller gets after OK: the chosen interface, or nothing when no
    // block was chosen.
    std::optional<CPouInterface> Result() const;

private:
    void FillTypes();

    std::vector<CPouInterface> m_offered;
    std::vector<AddBlockTypeItem> m_typeItems;
    CPouInterface m_chosen;
    std::string m_strInstance;
    int m_nCategory = kCategoryAll;
    int m_nSelectedType = -1;
    bool m_bBlockChosen = false;
};

// ---- The preview ----

inline constexpr PaintColour kPreviewBlockColour = Rgb(255, 128, 128);
inline constexpr PaintColour kPreviewFunctionColour = Rgb(128, 128, 255);
inline constexpr PaintColour kPreviewInputPinColour = Rgb(0, 0, 255);
inline constexpr PaintColour kPreviewOutputPinColour = Rgb(0, 255, 0);
// A fixed-pitch face, 10 pixels high.
PaintFont PreviewFont();

struct PreviewText {
    PaintPoint topLeft;
    std::string text;
};

struct PreviewPin {
    PreviewText name;
    PaintPoint from;  // on the box's edge
    PaintPoint to;    // 18 pixels out
    PaintRect circle; // 6 pixels wide around the outer end
};

// Where everything of a block's preview goes, in the preview area's own
// coordinates (from (0, 0)).
struct BlockPreview {
    PaintRect box;
    PaintColour fill = kPreviewBlockColour;
    PreviewText typeName;
    std::optional<PreviewText> instanceName;  // function blocks only
    std::vector<PreviewPin> inputs;
    std::vector<PreviewPin> outputs;
};

// The geometry, with the text measured by metrics in PreviewFont() (the
// painter's font is set to it).
BlockPreview ComputeBlockPreview(const CPouInterface& pou, int areaWidth, IPainter& metrics);
// Fills the area with the face colour, then draws the chosen block (none:
// only the fill).
void DrawBlockPreview(IPainter& painter, const CPouInterface* chosen, PaintSize area, PaintColour face);

}  // namespace plc
