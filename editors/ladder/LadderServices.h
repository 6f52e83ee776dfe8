#pragma once
// What the ladder model asks of the workbench beyond the editor services:
// message boxes, and the declaration service that adds a variable to a POU's
// declaration part.

#include <cstdint>
#include <string>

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

class IMessageBoxService;

// The model's messages as the workbench's message boxes (a question mark
// shown as information, which the boxes offer instead).
class CLadderMessageBoxes : public ILadderMessages {
public:
    explicit CLadderMessageBoxes(IMessageBoxService& boxes) : m_boxes(boxes) {}
    void Show(const std::string& text, const std::string& title, LadderIcon icon) override;

private:
    IMessageBoxService& m_boxes;
};

class ILadderDeclarations {
public:
    virtual ~ILadderDeclarations() = default;
    // Adds a declaration to the POU's variable part (class 6: its own).
    virtual bool InsertVariableDeclaration(int32_t nodeType, int32_t pouId, const std::string& name,
                                           const std::string& dataType, const std::string& initValue,
                                           int32_t declClass) = 0;
};

}  // namespace plc
