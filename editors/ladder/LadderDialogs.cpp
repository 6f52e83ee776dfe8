/*
 * Passes typed text on only when it converted, leaving the caller's string untouched after a
 * refusal box, and hands out one shared list of type names built on first use.
 */
#include "editors/ladder/LadderDialogs.h"

#include "editors/ladder/LadderServices.h"

namespace plc {

bool AcceptTypedText(const std::optional<std::string>& typed, std::string& out) {
    if (!typed) {
        LadderMessage("文本中含有无法保存的字符！", LadderIcon::Error, "Pelago错误!");
        return false;
    }
    out = *typed;
    return true;
}

const std::vector<std::string>& LadderDataTypes() {
    static const std::vector<std::string> types{"BOOL", "SINT", "INT",  "DINT",  "REAL", "TIME",
                                                "ARRAY", "BYTE", "WORD", "DWORD", "DATE"};
    return types;
}

}  // namespace plc
