// Instruction-list bodies: one instruction per line, each line optionally
// labelled and opened by a line marker, up to the first return instruction.
//
// A line is stored as the runtime reads it: the label definition (1, label
// id, 13), then 112 and the line, then 106 and the block of each position
// marker that stood in front of the line's label or instruction, then the
// instruction's code and its operand. The runtime takes the label before the
// line marker and passes over the position blocks while it reads on to the
// instruction, so a jump to a label lands on the line marker of the
// labelled instruction.
//
// Operands are parsed below the AND, XOR and OR levels of an expression:
// those words start instructions of their own, so an "AND b" on the next
// line keeps its line and marker instead of joining the operand above it.
// In an instruction list a position marker ends the line it follows and is
// not stored where it was met (NextToken); the next line's parser takes it
// in and stores it behind that line's label.

#include "compiler/StCompiler.h"
#include "compiler/SymbolNode.h"
#include "compiler/SymbolTable.h"

namespace plc {
namespace {

constexpr int32_t kMaxLabels = 256;

bool IsIlInstruction(int32_t code) {
    return code == tcAND || code == tcOR || code == tcXOR || code == tcS || code == tcR ||
           (code >= tcANDLD && code <= tcRETCN);
}

// The word that opened the POU, for its missing closer.
TokenCode Opener(const CSymbolNode* pou) { return pou->m_nKind == nkProgram ? tcPROGRAM : tcFUNCTION_BLOCK; }

}  // namespace

// The body's first token "LD" is stored, behind the markers that stood in
// front of it when headDone.
void CStCompiler::ParseInstructionList(CSymbolNode* pou, bool headDone) {
    pou->m_bInstructionList = true;
    m_bIlBody = true;
    CSymbolTable* table = pou->m_pPouTable.get();
    if (!headDone) EmitIlLineMarker();
    int32_t labels = 0;
    IlStep step = ParseIlInstruction(table);
    while (step == ilNext) step = ParseIlLine(pou, labels);
    m_bIlBody = false;
    EndInstructionList(pou, step);
}

// One line after the first. Its first token is stored unless markers stood
// in front of it; the tokens after the markers and after a label's ":" are
// taken in without being stored, so that the line marker and the position
// blocks can go in front of them.
CStCompiler::IlStep CStCompiler::ParseIlLine(CSymbolNode* pou, int32_t& labels) {
    CSymbolTable* table = pou->m_pPouTable.get();
    std::vector<PendingMarker> markers;
    TakeIlMarkers(markers);
    bool stored = markers.empty();
    if (Is(IDENTIFIER)) {
        if (!stored) Emit(IDENTIFIER);
        if (!ParseIlLabel(table, labels)) return ilEnd;
        TakeIlMarkers(markers);
        stored = false;
    }
    if (!IsIlInstruction(Token())) {
        if (Is(END_OF_FILE)) {
            // The text ended inside the body.
            ReportError(78);
            ReportMissingCloser(Opener(pou));
        } else if (Is(tcEND_PROGRAM) || Is(tcEND_FUNCTION) || Is(tcEND_FUNCTION_BLOCK)) {
            ReportError(78);
        } else {
            ReportError(79);
        }
        return ilEnd;
    }
    if (stored) {
        EmitIlLineMarker();
    } else if (markers.empty()) {
        Emit(Token());
        EmitIlLineMarker();
    } else {
        EmitMarkers(markers);
        Emit(Token());
    }
    return ParseIlInstruction(table);
}

// 112 and the line of the current token in front of its code. A text
// counts a line feed as soon as it is read, and it is read right behind a
// word that ends its line ("RET", "ANDLD"); the scanner's column is then 0.
// Files count their lines as they read them, marked texts from the markers.
void CStCompiler::EmitIlLineMarker() {
    if (!m_bEmit || m_bAbort) return;
    int32_t line = m_pScanner->GetLine();
    if (!m_pScanner->IsFileSource() && !m_pScanner->IsMarked() && m_pScanner->GetColumn() == 0 && line > 0) --line;
    m_pCode->InsertLineMarker(line);
}

// The markers in front of the current token, which is then the first token
// after them, taken in without being stored.
void CStCompiler::TakeIlMarkers(std::vector<PendingMarker>& markers) {
    while (Is(tcPOSITION)) {
        markers.push_back({m_pScanner->GetLine(), m_pScanner->GetPosition()});
        NextToken(false);
    }
}

// "name :" with the name's 1 stored. The label is a name of the POU's own
// table; a name that is there already is reported and stays what it was.
// False ends the body.
bool CStCompiler::ParseIlLabel(CSymbolTable* table, int32_t& labels) {
    bool known = table->Lookup(m_token.name) != nullptr;
    CSymbolNode* label = table->Enter(m_token.name);
    EmitId(label);
    NextToken();
    if (!Is(COLON)) {
        ReportError(80);
        return false;
    }
    if (!known && labels >= kMaxLabels) {
        ReportError(81);
        return false;
    }
    if (label && !known) {
        label->m_nKind = nkLabel;
        label->m_nOrder = labels++;
    }
    NextToken(false);
    return true;
}

// The instruction whose code is stored and current, with its operand.
CStCompiler::IlStep CStCompiler::ParseIlInstruction(CSymbolTable* table) {
    switch (Token()) {
    case tcLD:
    case tcLDN:
    case tcAND:
    case tcANDN:
    case tcOR:
    case tcORN:
    case tcXOR:
    case tcXORN:
        NextToken();
        ParseComparison();
        return ilNext;
    case tcST:
    case tcSTN: {
        NextToken();
        // Only a variable of the POU itself: a global one is not found.
        CSymbolNode* target = Is(IDENTIFIER) ? table->Lookup(m_token.name) : nullptr;
        if (!target) {
            ReportError(58);
            return ilEnd;
        }
        ParseVariableAccess(target);
        return ilNext;
    }
    case tcJMP:
    case tcJMPC:
    case tcJMPCN:
        return ParseIlTarget(table, true) ? ilNext : ilEnd;
    case tcCAL:
    case tcCALC:
    case tcCALCN:
        return ParseIlTarget(table, false) ? ilNext : ilEnd;
    case tcRET:
    case tcRETC:
    case tcRETCN:
        NextToken();
        return ilReturn;
    default:  // S, R, ANDLD and ORLD have no operand
        NextToken();
        return ilNext;
    }
}

// The operand of a jump (a label defined further up) or of a call (a
// function-block instance of the POU), stored as 1 and its id. False ends
// the body.
bool CStCompiler::ParseIlTarget(CSymbolTable* table, bool jump) {
    NextToken();
    const int32_t notAName = jump ? 76 : 77;
    if (!Is(IDENTIFIER)) {
        ReportError(notAName);
        return false;
    }
    CSymbolNode* node = table->Lookup(m_token.name);
    if (!node) {
        ReportError(jump ? 75 : 58);
        return false;
    }
    if (jump ? node->m_nKind != nkLabel : !IsFbInstance(node)) {
        ReportError(notAName);
        return false;
    }
    EmitId(node);
    NextToken();
    return true;
}

// After a return instruction the word behind it, stored, must be the POU's
// end word; the token after that is the first one after the POU. A body
// cut off by an error leaves its current token to be passed over, and the
// section loop reads on from the token after it.
void CStCompiler::EndInstructionList(CSymbolNode* pou, IlStep last) {
    const TokenCode endWord = pou->m_nKind == nkProgram ? tcEND_PROGRAM : tcEND_FUNCTION_BLOCK;
    if (last == ilReturn) {
        while (Is(tcPOSITION)) NextToken();  // markers of lines after the return belong to no instruction
        if (!Is(endWord)) {
            // Whatever stands here is read as a section.
            ReportMissingCloser(Opener(pou));
            m_bEmit = false;
            return;
        }
    }
    m_bEmit = false;
    NextToken();
}

}  // namespace plc
