#pragma once
// What the ladder model asks of the workbench beyond the editor services:
// its message boxes.

#include <cstdint>
#include <string>

namespace plc {

enum class LadderIcon { Warning, Question, Information, Error, None };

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


}  // namespace plc
