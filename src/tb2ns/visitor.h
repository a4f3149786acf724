#pragma once
// Writes one NScripter line (or continues the last) per document command.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/large_pages.h"
#include "common/ordered_map.h"
#include "import/nscr/charset.h"
#include "import/nscr/alias_tables.h"
#include "talebook/commands.h"
#include "talebook/document.h"
#include "tb2ns/aliases.h"

namespace tb2ns {

// Characters the script code page lacks, each written as the full-width
// "？": how many, and the line (counted from 1) that holds the first.
struct DefaultedCharacters {
    std::size_t count = 0;
    std::size_t firstLine = 0;

    void add(std::size_t characters, std::size_t line) {
        if (characters != 0 && count == 0) firstLine = line;
        count += characters;
    }
};

class TB2NSVisitor final : public talebook::ContentsVisitor {
public:
    // `numAliases` receives the variable aliases and the two input settings.
    TB2NSVisitor(bool nonop, nscr::AliasTable& numAliases);

    // "numalias <name>,<number>" per sound channel name, in order of first use.
    std::vector<std::string> channelDeclarations() const;
    // "underline <value>" that puts the pictures on the row of the first
    // picture position met, or nothing for the first row (the usual one).
    std::string underlineDeclaration() const;
    // Every line followed by CR LF.
    std::string_view bodyText() const { return body_; }
    // How many lines bodyText holds: every line the visitor started (text
    // that continues a line adds none). A check that the written text holds
    // no line the visitor did not write compares it with the line ends.
    std::size_t lineCount() const { return lineCount_; }
    // The body's characters that the code page lacks; lines counted in the
    // body.
    const DefaultedCharacters& defaulted() const { return defaulted_; }
    // Room for a body of about this many bytes, so that a long one is not
    // moved (and its memory touched again) as it grows. The room is taken
    // once the body outgrows its first few pages: a large one is on a large
    // page, which a body that stays short (a document of deeply nested
    // elements gives a few lines) never touches.
    void reserve(std::size_t bytes);

    // A link of the navigation block being read, a choice of the "select"
    // line that the visit of the block writes (after the choices of its own
    // links). A link that cannot be converted fails that visit, so that
    // errors are reported in the order of the commands.
    void addChoice(const talebook::A& link);

    void visit(const talebook::TBStopbgm& command) override;
    void visit(const talebook::Img& command) override;
    void visit(const talebook::Fg& command) override;
    void visit(const talebook::Audio& command) override;
    void visit(const talebook::Br& command) override;
    void visit(const talebook::Text& command) override;
    void visit(const talebook::Nav& command) override;
    void visit(const talebook::A& command) override;
    void visit(const talebook::Ruby& command) override;
    void visit(const talebook::TBClose& command) override;
    void visit(const talebook::TBWait& command) override;
    void visit(const talebook::Video& command) override;
    void visit(const talebook::TBLet& command) override;
    void visit(const talebook::TBNop& command) override;
    void visit(const talebook::TBStopAllse& command) override;
    void visit(const talebook::Input& command) override;
    void visit(const talebook::Blank& command) override;

private:
    // The channel number of a sound channel id, numbering a new name.
    std::string channelNumber(std::string_view id);
    // Starts a text line, or extends the last one while text continues.
    void addLine(std::string_view utf8);
    // The text in the script code page onto the body, counting what the
    // code page lacks against the body's line `line`.
    void appendEncoded(std::string_view utf8, std::size_t line);
    // Every byte of the body goes on through here, which takes the room
    // promised for it (see reserve) once the bytes outgrow its first room.
    void appendBody(std::string_view bytes) {
        if (!bodyRoomTaken_ && body_.size() + bytes.size() > firstBodyRoom) takePromisedBodyRoom();
        body_ += bytes;
    }
    void takePromisedBodyRoom();
    // Ends the line written last into the body.
    void endLine();
    void appendText(std::string_view utf8);
    // A piece of a Text without line ends, onto the open text line.
    void appendTextRun(std::string_view text);
    // The document's text, neutralised for the open text line, onto `out`.
    // Half-width text after full-width text goes on on a line of its own
    // unless `oneLine`, which writes it in full-width forms.
    void appendLiteral(std::string& out, std::string_view text, bool oneLine = false);
    void leaveHalfWidthText(std::string& out);

    // How the open text line starts: not yet, with a half-width mark (the
    // line is written after a backquote) or as full-width text.
    enum class LineHead { open, halfWidth, fullWidth };

    // The choices of the navigation block being read, in the script code
    // page, each followed by ","; or the error its first bad link raised.
    std::string choices_;
    std::optional<std::string> choicesError_;
    // The lines written so far, each ended by CR LF, in the script code page.
    common::LargeString body_;
    static constexpr std::size_t firstBodyRoom = std::size_t{16} << 10;  // a few small pages
    std::size_t promisedBodyRoom_ = 0;  // see reserve
    bool bodyRoomTaken_ = false;
    // Pieces of text on their way to the body, kept for their storage: a
    // line (or the text that goes on one) as written, then in the script
    // code page.
    std::string line_;
    std::string encoded_;
    std::size_t lineCount_ = 0;
    nscr::CharsetConverter encoder_{nscr::CharsetConverter::Direction::toShiftJis};
    DefaultedCharacters defaulted_;
    // The choices of the block being read hold a character the code page
    // lacks: counted against the select line once it is written.
    std::size_t choicesDefaulted_ = 0;
    common::OrderedMap channels_;  // channel name -> number text
    bool nonop_;
    std::string maxLengthAlias_ = "nscr_input_maxlength";
    std::string zenkakuAlias_ = "nscr_input_zenkaku";
    bool continuing_ = false;
    LineHead lineHead_ = LineHead::open;
    // On a line of half-width head: the text written last stands after a
    // backquote that no later one has closed.
    bool halfWidthOpen_ = false;
    // The open text line ends with a ruby, and nothing came after it yet.
    bool rubyEndsLine_ = false;
    // The row (0 to 2) of the first picture given by position code.
    std::optional<std::size_t> pictureRow_;
    nscr::AliasTable& numAliases_;
    VariableAliases variables_;
};

// The "stralias" declarations of the definition section that carry the
// document's title, caption, headings and contents attributes, in the script
// code page, each as the forward conversion reads it back. A heading whose id
// cannot stand in an alias name, and a contents attribute the forward
// conversion does not read, are left out. What the code page lacks is
// counted into `defaulted` when given, against the declaration's place (from
// 1).
std::vector<std::string> settingDeclarations(const talebook::Talebook& document,
                                             DefaultedCharacters* defaulted = nullptr);

}  // namespace tb2ns
