// Structured text from a diagram: the steps, each over the element array or
// the ordered list, and the whole generation.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "editors/fbd/FBDObject.h"

namespace plc {

class CFBDBlock;
using FBDOrderedList = std::vector<CFBDObject*>;

// Where the position markers point: the document's two keys.
struct FBDMarkerKeys {
    int nodeType = -1;
    int pouId = -1;
};

// Every block and every connected variable, in element order.
FBDOrderedList CollectElements(const FBDObjectArray& elements);
// Input variables, then blocks, then output variables; blocks and outputs
// stand in reverse collection order.
FBDOrderedList OrderElements(const FBDOrderedList& collected);
// The trailing output variables by the y of their positions.
void SortTrailingOutputs(FBDOrderedList& list);
// The blocks by x + y, then every block behind its block producers unless a
// cycle lies upstream of it.
void SortBlocksByDataFlow(FBDOrderedList& list);
// True when a walk upstream from the block over block sources meets a block
// already on its path.
bool FindCycle(const CFBDBlock& block);
// Names and declares the temporaries of functions that feed a function;
// returns the functions that got one.
std::unordered_set<const CFBDBlock*> AllocTempVariables(const FBDOrderedList& list, std::string& varText);
void AddVarDeclaration(std::string& varText, const std::string& name, const std::string& type);
// A function's call ending in ";"; empty for a function block.
std::string FormatCall(const CFBDBlock& function);
std::string FormatDebugMarker(const FBDMarkerKeys& keys, int debugId);
// The statements, each followed by CR LF; markers when keys are given.
std::string EmitSTLines(const FBDOrderedList& list, const std::unordered_set<const CFBDBlock*>& temporaries,
                        const FBDMarkerKeys* markers);
// Collection, ordering, temporaries and statements.
std::string BuildSTBody(const FBDObjectArray& elements, const FBDMarkerKeys* markers, std::string& varText);
// "VAR" CR LF, the temporaries, "END_VAR" CR LF, then the body.
std::string GenerateStructuredText(const FBDObjectArray& elements, const FBDMarkerKeys* markers,
                                   std::string& varText);

}  // namespace plc
