#pragma once
// The compiler's scanner: turns one source, a file or a text in memory, into
// tokens for the parser. It owns the source's line counting, including the
// line numbers that the position markers of editor-generated text set, and
// the position of the last marker.
//
// Line numbers start at 0 before the first character is read. A file counts
// one line for every read of its line buffer, so its first line is line 1. A
// text counts the line feeds it has read, so before its first marker its first
// line is line 0 (the compiler's context line for such lines prints the line
// plus 1); a marker sets the line to its last number plus 1, which is the
// 1-based line of the editor that wrote it, and from then on line feeds no
// longer count.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "objfile/SourcePosition.h"
#include "objfile/TokenCode.h"

namespace plc {

enum LiteralKind : int32_t {
    lkNone = 0,
    lkInteger = 1,   // intValue
    lkReal = 2,      // realValue; also date literals
    lkString = 3,    // stringValue
    lkBased = 4,     // intValue: 2# or 16#, modulo 2^32
    lkDuration = 5,  // realValue in milliseconds
};

// One scanned token. The literal fields keep their last values across tokens
// that are not literals, and the name keeps the last identifier, reserved
// word, address or marker scanned.
struct TokenRecord {
    std::string name;     // at most 256 characters
    std::string literal;  // the literal's source text, at most 256 characters
    TokenCode code = NO_TOKEN;
    int32_t kind = lkNone;
    int32_t intValue = 0;
    double realValue = 0.0;
    std::string stringValue;  // a string literal's characters, at most 255
};

class CScanner {
public:
    static constexpr size_t kMaxName = 256;     // name and literal text
    static constexpr size_t kLineBuffer = 255;  // characters per read of a file
    static constexpr int kEndChar = 127;        // the end of the source

    CScanner();
    virtual ~CScanner();
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    // isFile: source is a file name (GBK), opened for reading; false when it
    // cannot be opened or is a folder. Otherwise source is the text itself,
    // copied; false when it is empty. A text ends at its character 127, at a
    // NUL or at its end, whichever comes first. The first character is read at
    // once.
    bool Open(std::string_view source, bool isFile);

    // Skips blanks and comments and scans one token. At the end of the source
    // every call answers END_OF_FILE. Faults are reported with
    // ReportErrorCode and a line break, and scanning goes on.
    TokenRecord GetToken();

    int32_t GetLine() const { return m_nLine; }
    int32_t GetColumn() const { return m_nColumn; }
    bool IsFileSource() const { return m_bFile; }
    // Set once the reader of a text has met a position marker; line feeds no
    // longer count from then on.
    bool IsMarked() const { return m_bMarked; }
    // The position of the last marker scanned (all zero before the first).
    const SourcePosition& GetPosition() const { return m_position; }

private:
    // Character reader.
    void GetChar();
    void StepBack();
    int NextFileChar();
    int ReadFileByte();
    int ReadTextByte();
    int PeekTextByte();
    bool FillLine();
    int NextTextChar(bool afterLead, bool& isTrail);
    void ApplyMarkerLine(size_t at);

    // Token scanners.
    TokenCode ScanName();
    TokenCode WordOrIdentifier() const;
    TokenCode ScanNumber();
    TokenCode ScanBased(uint32_t base);
    TokenCode ScanString();
    TokenCode ScanDate();
    TokenCode ScanDurationLiteral();
    TokenCode ScanAddress();
    TokenCode ScanMarker();
    TokenCode ScanOperator(bool& isComment);
    TokenCode FollowedBy(int next, TokenCode pair, TokenCode single);
    void SkipComment();
    // Collects the characters that accept() admits into the name; false when
    // it had to stop at the 257th (error 17).
    template <class Accept>
    bool CollectName(Accept accept);
    void TakeLiteralChar();
    void Error(int32_t code);

    // Source.
    bool m_bFile = false;
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::string m_fileChunk;  // raw bytes read ahead from the file
    size_t m_nChunkPos = 0;
    int m_nPendingByte = -2;  // a file byte read ahead by the CR check (-2: none)
    int m_nPeekByte = -2;     // a text-mode byte looked at before its read (-2: none)
    bool m_bReadFault = false;
    std::string m_lineBuffer;  // the current read of the file
    size_t m_nLinePos = 0;
    std::string m_text;  // the in-memory source
    size_t m_nTextPos = 0;
    size_t m_nTextEnd = 0;
    bool m_bEnd = false;  // the end character has been reached

    // Reader state.
    int m_ch = kEndChar;  // the current character (0..255)
    bool m_bTrail = false;  // the current character ends a double-byte character
    int32_t m_nColumn = 0;
    int32_t m_nLine = 0;
    bool m_bMarked = false;
    // What StepBack restores, and what it then keeps to read again.
    int m_prevCh = kEndChar;
    bool m_bPrevTrail = false;
    int32_t m_nPrevColumn = 0;
    bool m_bHasPushback = false;
    int m_pushCh = 0;
    bool m_bPushTrail = false;
    int32_t m_nPushColumn = 0;

    TokenRecord m_token;
    SourcePosition m_position;
};

}  // namespace plc
