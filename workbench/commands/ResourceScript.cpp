/*
 * Turns scripts of MENU, STRINGTABLE, ACCELERATORS and TOOLBAR blocks into one ResourceSet. The
 * Lexer cuts the text into words, numbers and quoted texts, and the Parser looks one token ahead
 * and recurses for nested popups. Syntax errors travel as exceptions inside and leave
 * ParseResourceScript as false plus a message with a line number. WorkbenchResources merges four
 * scripts this way on first use and keeps the result.
 */
#include "workbench/commands/ResourceScript.h"

#include <cstdlib>
#include <stdexcept>

#include "resources/WorkbenchResources.h"

namespace plc {
namespace {

struct Token {
    enum Kind { kWord, kNumber, kText, kEnd };
    Kind kind = kEnd;
    std::string text;
    long number = 0;
    int line = 0;
};

class Lexer {
public:
    explicit Lexer(std::string_view s) : m_s(s) {}

    Token Next() {
        SkipBlanks();
        Token t;
        t.line = m_line;
        // The token still has its default kind kEnd, and further calls give the same again.
        if (m_pos >= m_s.size()) return t;
        char c = m_s[m_pos];
        if (c == '"') {
            ++m_pos;
            t.kind = Token::kText;
            while (true) {
                // A text must close on its own line; a line break inside it is written as the
                // escape \n.
                if (m_pos >= m_s.size() || m_s[m_pos] == '\n') throw Fail("unterminated text");
                char ch = m_s[m_pos++];
                if (ch == '"') break;
                // A GBK lead byte and its trail byte go together (the trail may be '\\').
                if (static_cast<unsigned char>(ch) >= 0x81 && m_pos < m_s.size()) {
                    t.text += ch;
                    t.text += m_s[m_pos++];
                    continue;
                }
                if (ch == '\\') {
                    if (m_pos >= m_s.size()) throw Fail("unterminated text");
                    char e = m_s[m_pos++];
                    switch (e) {
                    case 't': t.text += '\t'; break;
                    case 'n': t.text += '\n'; break;
                    case '"': t.text += '"'; break;
                    case '\\': t.text += '\\'; break;
                    default: throw Fail(std::string("unknown escape \\") + e);
                    }
                    continue;
                }
                t.text += ch;
            }
            return t;
        }
        // A bare word runs to the next blank or quote, so 100"Open" gives a number and a text. A
        // // inside it does not start a comment, since comments are looked for only between
        // tokens.
        size_t start = m_pos;
        while (m_pos < m_s.size() && !IsBlank(m_s[m_pos]) && m_s[m_pos] != '"') ++m_pos;
        t.text = std::string(m_s.substr(start, m_pos - start));
        char* end = nullptr;
        // Base 0 takes decimal, hex and octal: 0xE800 gives 59392, 010 gives 8. The first
        // character must be a digit and nothing may be left over, so -5 and 5abc become words.
        long n = std::strtol(t.text.c_str(), &end, 0);
        if (end && *end == '\0' && !t.text.empty() && (t.text[0] >= '0' && t.text[0] <= '9')) {
            t.kind = Token::kNumber;
            t.number = n;
        } else {
            t.kind = Token::kWord;
        }
        return t;
    }

    // Next stops right behind a token without skipping what follows, so m_line is still the line
    // of the token the parser is looking at.
    std::runtime_error Fail(const std::string& what) const {
        return std::runtime_error("line " + std::to_string(m_line) + ": " + what);
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void SkipBlanks() {
        while (m_pos < m_s.size()) {
            char c = m_s[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (IsBlank(c)) {
                ++m_pos;
            } else if (m_s.substr(m_pos, 2) == "//") {
                while (m_pos < m_s.size() && m_s[m_pos] != '\n') ++m_pos;
            } else {
                return;
            }
        }
    }

    std::string_view m_s;
    size_t m_pos = 0;
    int m_line = 1;
};

class Parser {
public:
    // Reads the first token at once, because every parsing step expects the current one in m_tok.
    explicit Parser(std::string_view s) : m_lex(s) { Advance(); }

    void Parse(ResourceSet& set) {
        while (m_tok.kind != Token::kEnd) {
            std::string word = ExpectWord();
            if (word == "MENU") {
                int id = ExpectNumber();
                std::vector<MenuItem>& popups = set.menus[id];
                // A menu id that is already in the set is replaced, not extended.
                popups.clear();
                while (!AtWord("END")) {
                    if (!AtWord("POPUP")) throw m_lex.Fail("a menu holds only popups");
                    popups.push_back(ParsePopup());
                }
                Advance();
            } else if (word == "STRINGTABLE") {
                while (!AtWord("END")) {
                    int id = ExpectNumber();
                    set.strings[id] = ExpectText();
                }
                Advance();
            } else if (word == "ACCELERATORS") {
                // Unlike menus and toolbars, this list is not cleared: a second block with the
                // same table id appends its keys behind the earlier ones.
                std::vector<Accelerator>& keys = set.accelerators[ExpectNumber()];
                while (!AtWord("END")) {
                    Accelerator a;
                    a.key = ExpectText();
                    a.id = ExpectNumber();
                    keys.push_back(a);
                }
                Advance();
            } else if (word == "TOOLBAR") {
                std::vector<int>& buttons = set.toolbars[ExpectNumber()];
                buttons.clear();
                while (!AtWord("END")) buttons.push_back(ExpectNumber());
                Advance();
            } else {
                throw m_lex.Fail("unknown block " + word);
            }
        }
    }

private:
    MenuItem ParsePopup() {
        // The caller has checked that the current token is POPUP; on return the matching END has
        // been consumed too.
        Advance();  // POPUP
        MenuItem popup;
        popup.kind = MenuItem::kPopup;
        popup.text = ExpectText();
        while (!AtWord("END")) {
            if (AtWord("POPUP")) {
                popup.children.push_back(ParsePopup());
                continue;
            }
            if (!AtWord("MENUITEM")) throw m_lex.Fail("expected MENUITEM, POPUP or END");
            Advance();
            MenuItem item;
            if (AtWord("SEPARATOR")) {
                Advance();
                item.kind = MenuItem::kSeparator;
            } else {
                item.id = ExpectNumber();
                item.text = ExpectText();
            }
            popup.children.push_back(std::move(item));
        }
        Advance();
        return popup;
    }

    void Advance() { m_tok = m_lex.Next(); }
    bool AtWord(const char* w) const {
        // Ends the loops that wait for END when a block is left open. The test below also needs
        // the kind, so a quoted "END" does not close a block.
        if (m_tok.kind == Token::kEnd) throw m_lex.Fail("unexpected end of the script");
        return m_tok.kind == Token::kWord && m_tok.text == w;
    }
    std::string ExpectWord() {
        if (m_tok.kind != Token::kWord) throw m_lex.Fail("expected a block name");
        std::string w = m_tok.text;
        Advance();
        return w;
    }
    int ExpectNumber() {
        if (m_tok.kind != Token::kNumber) throw m_lex.Fail("expected a number, found '" + m_tok.text + "'");
        long n = m_tok.number;
        // Ids must fit 16 bits: 65535 passes, 0x10000 throws. A number too large for long is
        // caught as well, since strtol then returns the largest long.
        if (n < 0 || n > 0xFFFF) throw m_lex.Fail("id out of range");
        Advance();
        return static_cast<int>(n);
    }
    std::string ExpectText() {
        if (m_tok.kind != Token::kText) throw m_lex.Fail("expected a quoted text");
        std::string t = m_tok.text;
        Advance();
        return t;
    }

    Lexer m_lex;
    Token m_tok;
};

}  // namespace

bool ParseResourceScript(std::string_view script, ResourceSet& set, std::string* error) {
    // Parsing works on a copy that starts with the current contents, so scripts add up over
    // several calls and a failing one leaves set unchanged.
    ResourceSet parsed = set;
    try {
        Parser(script).Parse(parsed);
    } catch (const std::runtime_error& e) {
        if (error) *error = e.what();
        return false;
    }
    set = std::move(parsed);
    return true;
}

const ResourceSet& WorkbenchResources() {
    static const ResourceSet set = [] {
        ResourceSet s;
        for (const char* name : {"menus", "strings", "accelerators", "toolbars"}) {
            std::string error;
            // A built-in script that does not parse is a program error, so it is thrown as
            // logic_error with the script's name instead of being returned.
            if (!ParseResourceScript(WorkbenchResourceText(name), s, &error))
                throw std::logic_error(std::string("resource script ") + name + ", " + error);
        }
        return s;
    }();
    return set;
}

// Without a line break find gives npos and the whole entry is the prompt; "Opens a file\nOpen"
// gives "Opens a file" here and "Open" as the tooltip.
std::string PromptOf(const std::string& entry) { return entry.substr(0, entry.find('\n')); }

std::string TooltipOf(const std::string& entry) {
    size_t nl = entry.find('\n');
    return nl == std::string::npos ? std::string() : entry.substr(nl + 1);
}

}  // namespace plc
