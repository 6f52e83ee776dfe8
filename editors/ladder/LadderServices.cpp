/*
 * Hands the ladder model's messages to a single sink shared by the whole program, and turns them
 * into message box requests when that sink is a CLadderMessageBoxes. The sink pointer is not owned
 * here, so it must be replaced or set to null before its object is destroyed.
 */
#include "editors/ladder/LadderServices.h"

#include "workspace/MessageBoxService.h"

namespace plc {

namespace {
ILadderMessages* g_pLadderMessages = nullptr;
}  // namespace

void SetLadderMessages(ILadderMessages* sink) { g_pLadderMessages = sink; }
ILadderMessages* GetLadderMessages() { return g_pLadderMessages; }
void LadderMessage(const std::string& text, LadderIcon icon, const std::string& title) {
    if (g_pLadderMessages) g_pLadderMessages->Show(text, title, icon);
}

void CLadderMessageBoxes::Show(const std::string& text, const std::string& title, LadderIcon icon) {
    MessageBoxRequest request;
    request.text = text;
    request.title = title;
    switch (icon) {
    case LadderIcon::Warning:
        request.icon = MessageBoxIcon::Warning;
        break;
    case LadderIcon::Error:
        request.icon = MessageBoxIcon::Error;
        break;
    case LadderIcon::None:
        request.icon = MessageBoxIcon::None;
        break;
    default:
        request.icon = MessageBoxIcon::Information;
        break;
    }
    // The result of Ask is not used, so these messages inform but cannot bring back a choice.
    m_boxes.Ask(request);
}

}  // namespace plc
