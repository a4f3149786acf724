#pragma once
// How a forward conversion ended, as a value: converted, or the line that
// stopped it, or (keeping going) converted with the lines it could not take
// kept as tb_nop; and what the document left out without an error. The entry
// turns it into an exit code, the console's report and the warnings.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/nscr/token.h"

namespace sceneport {

// The token a handler could not take; the report shows it before the line.
struct RejectedToken {
    nscr::TokenType type = nscr::TokenType::textRun;
    std::string text;  // UTF-8
};

// The texts of a line's tokens, in UTF-8, held one after another in one
// string, each followed by a line end (which no token holds): a refused line
// may have millions of tokens, and a string each would take many times the
// line's size.
class TokenTexts {
public:
    class Iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        explicit Iterator(std::string_view rest) : rest_(rest) {}
        std::string_view operator*() const { return rest_.substr(0, rest_.find('\n')); }
        Iterator& operator++() {
            rest_.remove_prefix(rest_.find('\n') + 1);
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return rest_.data() == other.rest_.data(); }

    private:
        std::string_view rest_;
    };

    TokenTexts() = default;
    TokenTexts(std::initializer_list<std::string_view> tokens) {
        for (std::string_view token : tokens) push_back(token);
    }
    void push_back(std::string_view token) {
        text_ += token;
        text_ += '\n';
    }
    bool empty() const { return text_.empty(); }
    Iterator begin() const { return Iterator(text_); }
    Iterator end() const { return Iterator(std::string_view(text_).substr(text_.size())); }
    bool operator==(const TokenTexts& other) const = default;

private:
    std::string text_;
};

// A line the conversion could not take.
struct RefusedLine {
    enum class Reason {
        notConverted,  // a handler refused the line
        notTokenized,  // the tokenizer refused the line
    };
    Reason reason = Reason::notConverted;
    std::size_t lineNumber = 0;       // counted from 1 across the whole input
    std::string message;              // why, in UTF-8
    TokenTexts tokens;  // the line's token texts (none when not tokenized)
    std::optional<RejectedToken> rejected;
};

// A command word that gives no document element, and how often and where
// first the script uses it.
struct DroppedWord {
    std::string word;  // as written
    std::size_t count = 0;
    std::size_t firstLine = 0;
};

// Content that the document does not hold although no line was refused.
struct DroppedContent {
    // Most frequent first; words used equally often in the order of their first use.
    std::vector<DroppedWord> words;
    // Body lines whose Japanese text holds half-width text that the document leaves out.
    std::size_t asciiTextLines = 0;
    std::size_t firstAsciiTextLine = 0;
    std::string firstAsciiText;  // what was left out there first, in UTF-8
    // Lines after "game" that no "*start" follows: the script gives no body.
    std::size_t gameLine = 0;           // 0: no "game" line
    std::size_t startBeforeGameLine = 0;  // a "*start" line read among the definitions, 0: none
    std::size_t linesWithoutBody = 0;     // lines with content that the missing body leaves out

    bool empty() const { return words.empty() && asciiTextLines == 0 && linesWithoutBody == 0; }
};

struct ForwardOutcome {
    enum class Status {
        converted,
        lineNotConverted,  // a handler refused the line
        lineNotTokenized,  // the tokenizer refused the line (it comes before any refused line)
        linesKept,         // converted, keeping going: refused lines are tb_nop in the document
    };
    Status status = Status::converted;
    // The line that stopped the run (lineNotConverted, lineNotTokenized):
    std::size_t lineNumber = 0;         // counted from 1 across the whole input
    std::string message;                // why, in UTF-8
    TokenTexts tokens;                  // the refused line's token texts
    std::optional<RejectedToken> rejected;
    // Keeping going: every refused line, in the order of the script.
    std::vector<RefusedLine> keptLines;
    // What a written document leaves out without an error.
    DroppedContent dropped;

    bool converted() const { return status == Status::converted; }
    // The document is whole and is written: converted, or with refused lines kept.
    bool documentWritten() const { return status == Status::converted || status == Status::linesKept; }
};

}  // namespace sceneport
