#include "talebook/document.h"

#include <utility>
#include <vector>

#include "talebook/markup.h"

namespace talebook {
namespace {

constexpr std::string_view newLine = "\r\n";
// A line end and the TABs that start the next line: the document's one and
// the indentation of the usual depths.
constexpr std::string_view lineStart = "\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
// The body is written at indent value 2, the contents' commands at 2 × 2.
constexpr unsigned bodyIndent = 2;
// A rough size of one written command, so that the text is rarely moved.
constexpr std::size_t bytesPerCommand = 32;

}  // namespace

// Writes the commands' lines straight into the document text: each line gets
// the document's TAB in front and CR LF after it, and the first line of a
// command that follows a Text or a Ruby continues the line left open.
class DocumentWriter::Lines final : public LineWriter {
public:
    explicit Lines(std::string& out) : out_(out) {}

    std::string& startLine() override { return startIndentedLine(0); }

    // A continuing line takes no indentation: it loses its leading white
    // space anyway.
    std::string& startIndentedLine(unsigned indent) override {
        if (continueOpenLine()) return out_;
        out_ += startOfLine(indent);
        return out_;
    }

    void addLine(const LineCommand& command, unsigned indent) override {
        command.appendLine(out_, continueOpenLine() ? std::string_view() : startOfLine(indent));
    }

    // The next command's first line goes onto the open line.
    void glueNext() { glueNext_ = open_; }

    void endCommand() {
        stripGluedStart();
        glueNext_ = false;
    }

    void endLine() {
        if (open_) out_ += newLine;
        open_ = false;
    }

private:
    // Completes the line glued before, if any; true when the next line is
    // glued to the open one.
    bool continueOpenLine() {
        stripGluedStart();
        if (!glueNext_) return false;
        glueNext_ = false;
        gluedFrom_ = out_.size();
        return true;
    }

    // The bytes that start a new line (the open line's end, the document's
    // TAB and the indentation), cut from one constant for all but deep
    // indentation, whose start is appended here instead: an append costs
    // about as much for one byte as for a dozen.
    std::string_view startOfLine(unsigned indent) {
        const std::size_t from = open_ ? 0 : newLine.size();
        open_ = true;
        const std::size_t tabs = 1 + indent / 2;
        if (tabs <= lineStart.size() - newLine.size()) return {lineStart.data() + from, newLine.size() - from + tabs};
        return startDeepLine(from, tabs);
    }

    // The start of a deeply indented line, appended: the line's text
    // follows it without a start of its own.
    std::string_view startDeepLine(std::size_t from, std::size_t tabs) {
        out_.append(lineStart.substr(from, newLine.size() - from));
        out_.append(tabs, '\t');
        return {};
    }

    // The glued line loses its leading white space once it is complete.
    void stripGluedStart() {
        if (gluedFrom_ == std::string::npos) return;
        std::size_t first = gluedFrom_;
        while (first < out_.size() && isWhiteSpace(out_[first])) ++first;
        if (first != gluedFrom_) out_.erase(gluedFrom_, first - gluedFrom_);
        gluedFrom_ = std::string::npos;
    }

    // TAB, LF, VT, FF, CR and space.
    static bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::string& out_;
    bool open_ = false;
    bool glueNext_ = false;
    std::size_t gluedFrom_ = std::string::npos;
};

namespace {

// The contents division's attributes in their written order: tb_curl; then
// tb_direction and tb_support as first set; the id; tb_text_rotation; then
// any other names as first set.
common::OrderedMap contentsDivisionAttributes(const common::OrderedMap& contents) {
    common::OrderedMap ordered;
    auto copy = [&](std::string_view name) {
        if (const std::string* value = contents.find(name)) ordered.set(name, *value);
    };
    copy("tb_curl");
    for (const auto& [name, value] : contents)
        if (name == "tb_direction" || name == "tb_support") ordered.set(name, value);
    ordered.set("id", "contents");
    copy("tb_text_rotation");
    for (const auto& [name, value] : contents)
        if (!ordered.contains(name)) ordered.set(name, value);
    return ordered;
}

void appendBodyLine(std::string& out, std::string_view indent) {
    out += '\t';
    out += indent;
}

void appendHead(std::string& out, const std::string& title) {
    out += "\t<head>\r\n\t  ";
    if (title.empty()) {
        out += "<title />";
    } else {
        out += "<title>";
        appendEscapedText(out, title);
        out += "</title>";
    }
    out += "\r\n\t</head>\r\n";
}

// The caption and the headings may carry markup of their own ("<i>...</i>"),
// which is written as it stands when it is well-formed and reads back as the
// same text both as caption and as heading. Anything else (a stray "<" or
// "&", an end tag without its start, a comment never closed, an end tag of
// the element it stands in) is written as plain text, escaped.
void appendHeadingContent(std::string& out, std::string_view content) {
    const std::string allowed = allowedCharacters(content);
    const bool plain = allowed.find_first_of("&<") == std::string::npos;
    if (plain && isWellFormedContent(allowed)) {
        out += allowed;
        return;
    }
    if (!plain && isWellFormedContent(allowed)) {
        const std::string probe = "<html><body><h1>" + allowed + "</h1><h2 id=\"p\">" + allowed + "</h2></body></html>";
        try {
            const Talebook document(probe);
            const std::string text = decodeValue(allowed);
            const std::string* heading = document.headings.find("p");
            if (document.caption == text && heading && *heading == text) {
                out += allowed;
                return;
            }
        } catch (const ReadError&) {
        }
    }
    appendEscapedText(out, allowed);
}

}  // namespace

DocumentWriter::DocumentWriter(std::string& out) : out_(out), lines_(std::make_unique<Lines>(out)) {}

DocumentWriter::~DocumentWriter() = default;

void DocumentWriter::writeStart(const Talebook& document) {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<html>\r\n";
    appendHead(out_, document.title);
    out_ += "\t<body>\r\n";
    const std::string indent = indentString(bodyIndent);
    appendBodyLine(out_, indent);
    out_ += "<h1>";
    appendHeadingContent(out_, document.caption);
    out_ += "</h1>\r\n";
    for (const auto& [id, text] : document.headings) {
        appendBodyLine(out_, indent);
        out_ += "<h2";
        appendAttribute(out_, "id", id);
        out_ += '>';
        appendHeadingContent(out_, text);
        out_ += "</h2>\r\n";
    }
    appendBodyLine(out_, indent);
    out_ += "<div";
    for (const auto& [name, value] : contentsDivisionAttributes(document.contentsAttributes))
        appendAttribute(out_, name, value);
    out_ += ">\r\n";
}

void DocumentWriter::write(const Command& command) {
    if (previousEndsOpenLine_) lines_->glueNext();
    if (const LineCommand* line = command.asLine()) {
        lines_->addLine(*line, 2 * bodyIndent);
    } else {
        command.writeLines(*lines_, 2 * bodyIndent);
    }
    lines_->endCommand();
    previousEndsOpenLine_ = command.leavesLineOpen();
}

void DocumentWriter::writeEnd() {
    lines_->endLine();
    appendBodyLine(out_, indentString(bodyIndent));
    out_ += "</div>\r\n\t</body>\r\n</html>\r\n";
}

std::string Talebook::toText() const {
    std::string out;
    std::size_t headingBytes = 0;
    for (const auto& [id, text] : headings) headingBytes += id.size() + text.size() + 20;
    out.reserve(256 + title.size() * 2 + caption.size() + headingBytes + commands.size() * bytesPerCommand);
    DocumentWriter writer(out);
    writer.writeStart(*this);
    for (const CommandPtr& command : commands) writer.write(*command);
    writer.writeEnd();
    return out;
}

void Talebook::acceptAll(ContentsVisitor& visitor) const {
    for (const CommandPtr& command : commands) command->accept(visitor);
}

TalebookBuilder& TalebookBuilder::setTitle(std::string title) {
    document_.title = std::move(title);
    return *this;
}

TalebookBuilder& TalebookBuilder::setCaption(std::string caption) {
    document_.caption = std::move(caption);
    return *this;
}

TalebookBuilder& TalebookBuilder::addHeading(std::string_view id, std::string text) {
    document_.headings.set(id, std::move(text));
    return *this;
}

TalebookBuilder& TalebookBuilder::setContentsAttribute(std::string_view name, std::string value) {
    document_.contentsAttributes.set(name, std::move(value));
    return *this;
}

TalebookBuilder& TalebookBuilder::add(CommandPtr command) {
    document_.commands.push_back(std::move(command));
    return *this;
}

TalebookBuilder& TalebookBuilder::addAll(const CommandList& commands) {
    if (&commands == &document_.commands) return addAll(CommandList(commands));  // appending to itself
    document_.commands.insert(document_.commands.end(), commands.begin(), commands.end());
    return *this;
}

TalebookBuilder& TalebookBuilder::removeLast(std::size_t count) {
    document_.commands.erase(document_.commands.end() - static_cast<std::ptrdiff_t>(count), document_.commands.end());
    return *this;
}

Talebook TalebookBuilder::build() {
    Talebook document = std::move(document_);
    document_ = Talebook();
    return document;
}

}  // namespace talebook
