#pragma once
// What the ladder model asks of the rest of the workbench: message boxes, and
// the compile and declaration services of the open project. A document
// without services behaves as without a service context: no variables are
// listed, no values shown, editing is not gated open.

#include <cstdint>
#include <string>
#include <vector>

#include "editors/ladder/LadderPort.h"

namespace plc {

enum class LadderIcon { Warning, Question, Information, Error };

class ILadderMessages {
public:
    virtual ~ILadderMessages() = default;
    virtual void Show(const std::string& text, const std::string& title, LadderIcon icon) = 0;
};

// The message boxes of the model go to this sink; none drops them.
void SetLadderMessages(ILadderMessages* sink);
ILadderMessages* GetLadderMessages();
void LadderMessage(const std::string& text, LadderIcon icon = LadderIcon::Warning, const std::string& title = {});

class ILadderServices {
public:
    virtual ~ILadderServices() = default;
    // True while the project may be edited: not running, debugging,
    // monitoring or compiling.
    virtual bool IsEditAllowed() = 0;
    // The declaration text of a POU's part (class 6: its own variables) or of
    // the globals (class 3).
    virtual std::string GetDeclarationText(int32_t nodeType, int32_t pouId, int32_t declClass) = 0;
    // The variables a declaration text declares: name, data type, initial value.
    virtual std::vector<LadderPort> ListVariables(const std::string& declarations, bool global) = 0;
    // The online value text of a variable by its value name; empty when none.
    virtual std::string FormatValue(const std::string& valueName) = 0;
    // Adds a declaration to the POU's variable part.
    virtual bool InsertVariableDeclaration(int32_t nodeType, int32_t pouId, const std::string& name,
                                           const std::string& dataType, const std::string& initValue,
                                           int32_t declClass) = 0;
};

}  // namespace plc
