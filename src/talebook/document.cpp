#include "talebook/document.h"

#include <utility>
#include <vector>

#include "talebook/markup.h"

namespace talebook {
namespace {

// The body is written at indent value 2, the contents' commands at 2 × 2
// (DocumentWriter::contentsIndent).
constexpr unsigned bodyIndent = 2;
// A rough size of one written command, so that the text is rarely moved.
constexpr std::size_t bytesPerCommand = 32;

}  // namespace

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

// The page up to the contents division's start tag.
void writePageStart(std::string& out, const Talebook& document) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<html>\r\n";
    appendHead(out, document.title);
    out += "\t<body>\r\n";
    const std::string indent = indentString(bodyIndent);
    appendBodyLine(out, indent);
    out += "<h1>";
    appendHeadingContent(out, document.caption);
    out += "</h1>\r\n";
    for (const auto& [id, text] : document.headings) {
        appendBodyLine(out, indent);
        out += "<h2";
        appendAttribute(out, "id", id);
        out += '>';
        appendHeadingContent(out, text);
        out += "</h2>\r\n";
    }
    appendBodyLine(out, indent);
    out += "<div";
    for (const auto& [name, value] : contentsDivisionAttributes(document.contentsAttributes))
        appendAttribute(out, name, value);
    out += ">\r\n";
}

}  // namespace

DocumentWriter::DocumentWriter(DocumentText& out, LongCommandRoom* room) : out_(out), lines_(out, room) {}

void DocumentWriter::writeStart(const Talebook& document) {
    // The page's start is written by the string writers that the head and
    // the headings share with the rest of the model, then added at once.
    std::string start;
    writePageStart(start, document);
    out_ += start;
}

void DocumentWriter::writeEnd() {
    lines_.endLastLine();
    out_ += '\t';
    out_ += indentString(bodyIndent);
    out_ += "</div>\r\n\t</body>\r\n</html>\r\n";
}

std::string Talebook::toText() const {
    std::size_t headingBytes = 0;
    for (const auto& [id, text] : headings) headingBytes += id.size() + text.size() + 20;
    DocumentText out;
    out.reserve(256 + title.size() * 2 + caption.size() + headingBytes + commands.size() * bytesPerCommand);
    DocumentWriter writer(out);
    writer.writeStart(*this);
    for (const CommandPtr& command : commands) writer.write(*command);
    writer.writeEnd();
    return std::string(out.view());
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
