#pragma once
// The online values of one text line: the variables that the line uses, each
// with its value text and the scope it was found in. The identifier scan of
// the text document makes one per line that uses a variable; the text view
// gives it its metrics, resolves its names and, at every paint of a line in
// sight, fetches the values and draws the composed text right-aligned in the
// value column: "name(G):value;   \t" per variable, the part up to each ':'
// black, the value green.

#include <string>
#include <vector>

namespace plc {

class CVarDef;
class IEditorCompileService;

class CMonitorLine {
public:
    // Scopes; unresolved between AddVariable and ResolveScopes.
    enum Scope { scopeUnresolved = -1, scopeGlobal = 0, scopeLocal = 1, scopeUndeclared = 2 };
    // Names and value texts are cut to this many bytes, on a character boundary.
    static constexpr size_t kMaxTextBytes = 127;
    // HitTest counts a point as inside from this x on.
    static constexpr int kMinValueColumnWidth = 34;

    struct Record {
        std::string name;
        std::string value;
        int scope = scopeUnresolved;
        bool operator==(const Record&) const = default;
    };

    // One drawn piece: its bytes, green (a value) or black (name and tag),
    // and where it starts in character cells from the right edge (<= 0).
    struct Piece {
        std::string text;
        bool value = false;
        int cell = 0;
        bool operator==(const Piece&) const = default;
    };

    explicit CMonitorLine(int lineIndex = 0) : m_nLineIndex(lineIndex) {}

    int GetLineIndex() const { return m_nLineIndex; }
    void SetLineIndex(int lineIndex) { m_nLineIndex = lineIndex; }
    void SetCharWidth(int width) { m_nCharWidth = width; }
    void SetRowHeight(int height) { m_nRowHeight = height; }
    int GetCharWidth() const { return m_nCharWidth; }
    int GetRowHeight() const { return m_nRowHeight; }
    const std::vector<Record>& GetRecords() const { return m_records; }
    std::vector<Record>& GetRecords() { return m_records; }
    // Adds the name unless the line holds it already; true when added.
    bool AddVariable(const std::string& name);
    bool HasVariable(const std::string& name) const;

    // Global when the globals declare the name, else local (and renamed
    // owner.name, the value store's key) when the locals do, else undeclared.
    void ResolveScopes(const std::vector<CVarDef>& globals, const std::vector<CVarDef>& locals,
                       const std::string& ownerName);
    // Asks the compile service for every record's value; without a service
    // the values stay as they are.
    void FetchValues(IEditorCompileService* service);
    // The line's text from the records as they are.
    std::string ComposeText() const;
    // Fetches the values, composes the text and remembers where it is drawn
    // (right edge, vertical scroll, length): the pieces to draw.
    std::vector<Piece> Layout(IEditorCompileService* service, int right, int scrollY);
    // The pieces of a composed text.
    static std::vector<Piece> SplitPieces(const std::string& text);
    // The row's top in the view at the last layout.
    int RowTop() const { return m_nLineIndex * m_nRowHeight - m_nScrollY; }
    // True when the point lies on this line's row inside the value column
    // of the last layout.
    bool HitTest(int x, int y) const;

private:
    int m_nScrollY = 0;
    int m_nRight = 0;
    int m_nCharWidth = 0;
    int m_nRowHeight = 16;
    int m_nTextLength = 0;
    int m_nLineIndex;
    std::vector<Record> m_records;
};

}  // namespace plc
