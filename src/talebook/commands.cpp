/*
 * Implements the document's commands in two forms, as nodes of an Element tree and as lines of
 * text. The text comes from writeLines, which for inline commands opens one indented line and
 * leaves the rest to appendCompact; the toLines methods here only collect what it writes. The tree
 * comes from toElement or appendTo, so a change to an element's shape has to be made on both
 * sides. Nested paragraphs are walked with an explicit stack, whether they are written, visited or
 * destroyed. Numeric accessors parse the attribute text at each call and throw AttributeError when
 * it is absent or malformed.
 */
#include "talebook/commands.h"

#include <limits>
#include <typeinfo>
#include <utility>

namespace talebook {
namespace {


// Collects written lines for toLines.
class LineList final : public LineWriter {
public:
    // The reference lasts only until the next line is started, since growing the vector may move
    // the strings.
    std::string& startLine() override { return lines.emplace_back(); }
    std::vector<std::string> lines;
};

std::vector<std::string> collectLines(const Command& command, unsigned indent) {
    LineList list;
    command.writeLines(list, indent);
    // The explicit move is needed: a member of a local object is not moved from implicitly on
    // return, so the lines would be copied.
    return std::move(list.lines);
}

// The text goes out unescaped, so it must be finished markup; the callers here pass only fixed
// paragraph and nav tags.
void writeLine(LineWriter& writer, unsigned indent, std::string_view text) {
    writer.startIndentedLine(indent) += text;
}

// setAttribute for each entry in order, which for these classes (none of
// them overrides it) is a copy of the whole map.
template <class T>
std::shared_ptr<T> withAttributes(Attributes attributes) {
    auto command = std::make_shared<T>();
    command->attributes = std::move(attributes);
    return command;
}

template <class T>
std::shared_ptr<T> fromStartTag(const Tag& tag) {
    // The tag is const, so its attributes are copied here and it keeps its own; withAttributes
    // then moves the copy into the command.
    return withAttributes<T>(tag.attributes);
}

// "<name" + attributes, then " />" or the escaped text and the end tag.
void appendElementWithText(std::string& out, std::string_view name, const Attributes* attributes,
                           std::string_view text) {
    out += '<';
    out += name;
    // A null pointer stands for an element without attributes, as tb_nop is written.
    if (attributes) appendCommandAttributes(out, *attributes);
    if (text.empty()) {
        out += " />";
        return;
    }
    out += '>';
    appendEscapedText(out, text);
    out += "</";
    out += name;
    out += '>';
}

// The tree counterpart of appendElementWithText: empty text adds no child, just as the written
// form then closes the element in its start tag.
Element elementWithText(std::string_view name, const Attributes& attributes, const std::string& text) {
    Element element{std::string(name), attributes};
    if (!text.empty()) element.appendChild(Element::textNode(text));
    return element;
}

// An element whose only child is a text node, or none when the text is empty.
Element textElement(std::string_view name, const std::string& text) {
    return elementWithText(name, {}, text);
}

// An optional sign and decimal digits, nothing else, within 32 bits.
std::optional<std::int32_t> parseInt32(std::string_view number) {
    const bool negative = !number.empty() && number.front() == '-';
    // One sign at most is taken off, so "+-5" fails at its second character and a lone "-" at the
    // test for emptiness below.
    if (!number.empty() && (number.front() == '+' || negative)) number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    // The negative range reaches one further: "-2147483648" is accepted while "2147483648" is not.
    // The minimum is widened to 64 bits before it is negated, because its negation does not fit in
    // 32.
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t magnitude = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Testing after each digit keeps the magnitude small enough for 64 bits however long the
        // input: before a digit is added it is at most 2147483648, so the next step stays below 22
        // billion.
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Takes both the stored value and the part of it to parse, so that the error can quote the whole
// value. Callers pass an empty number for an absent value; that fails to parse, and only then does
// the missing value choose the message. A value that is present but empty is reported as not an
// integer.
std::int32_t toInt32(std::string_view attribute, const std::optional<std::string_view>& value,
                     std::string_view number) {
    if (const auto result = parseInt32(number)) return *result;
    if (!value) throw AttributeError("attribute \"" + std::string(attribute) + "\" is missing");
    throw AttributeError("attribute \"" + std::string(attribute) + "\" is not a 32-bit integer: \"" +
                         std::string(*value) + "\"");
}

std::int32_t position(const AttributeCommand& command, std::string_view attribute) {
    const auto value = command.getAttribute(attribute);
    const std::string_view text = value.value_or("");
    // Only the part before the first comma counts: "120,40" gives 120. Without a comma find
    // returns npos and substr takes the whole text. Spaces are not trimmed, so " 120" throws.
    return toInt32(attribute, value, text.substr(0, text.find(',')));
}

std::string_view paren(const Ruby& ruby, std::size_t index) {
    // A ruby may hold fewer than two parentheses; a missing one reads as empty instead of indexing
    // past the end.
    return index < ruby.parens.size() ? std::string_view(ruby.parens[index]) : std::string_view();
}

// The parts of "name" split at ":": index 0 is the scope, 1 the variable.
std::string namePart(const TBLet& let, std::size_t index) {
    // For "game:score" index 0 gives "game" and index 1 gives "score". A name without a colon is
    // all scope and its variable is empty; in "a:b:c" the variable is "b", as the part ends at the
    // next colon. An absent name gives empty parts.
    std::string_view rest = let.name().value_or("");
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
    return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace

std::string indentString(unsigned indent) { return std::string(indent / 2, '\t'); }

// The division rounds down, so an odd indent of 5 gives two TABs.
void appendIndent(std::string& out, unsigned indent) { out.append(indent / 2, '\t'); }

// Starting from 2, nested levels get 4, 8 and so on up to 128 and then stay there; starting from
// 0, every level stays at 0.
unsigned childIndent(unsigned indent) {
    if (indent <= maxChildIndent / 2) return indent * 2;
    return indent > maxChildIndent ? indent : maxChildIndent;
}

// --- Command, InlineCommand, AttributeCommand ------------------------------

std::string& LineWriter::startIndentedLine(unsigned indent) {
    std::string& line = startLine();
    appendIndent(line, indent);
    return line;
}

// Builds on toLines, while the toLines methods in this file build on writeLines. A class that uses
// one of those must therefore override writeLines, or the two would call each other without end.
// The lines come back already indented, hence startLine and not startIndentedLine.
void Command::writeLines(LineWriter& writer, unsigned indent) const {
    for (const std::string& line : toLines(indent)) writer.startLine() += line;
}

void InlineCommand::appendTo(Element& parent) const { parent.appendChild(toElement()); }

std::vector<std::string> InlineCommand::toLines(unsigned indent) const { return collectLines(*this, indent); }

void InlineCommand::writeLines(LineWriter& writer, unsigned indent) const {
    appendCompact(writer.startIndentedLine(indent));
}

// The general way, through a temporary Element. AttributeCommand, TBNop, H1 and A append their
// text directly instead, and have to keep in step with their toElement.
void InlineCommand::appendCompact(std::string& out) const { appendCompactForm(out, toElement()); }

Element AttributeCommand::toElement() const { return Element(std::string(elementName()), attributes); }

void AttributeCommand::appendCompact(std::string& out) const {
    appendElementWithText(out, elementName(), &attributes, {});
}

void AttributeCommand::setAttribute(std::string_view name, std::string value) {
    attributes.set(name, std::move(value));
}

std::optional<std::string_view> AttributeCommand::getAttribute(std::string_view name) const {
    // An empty stored value still returns a view, so callers can tell it from an absent name. The
    // view refers to the string in the map and is not to be kept across a change of the
    // attributes.
    if (const std::string* value = attributes.find(name)) return *value;
    return std::nullopt;
}

// --- Commands without attributes -------------------------------------------

Element TBStopbgm::toElement() const { return Element("tb_stopbgm"); }
void TBStopbgm::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

Element TBClose::toElement() const { return Element("tb_close"); }
void TBClose::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

Element TBStopAllse::toElement() const { return Element("tb_stop_allse"); }
void TBStopAllse::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

Element TBNop::toElement() const { return textElement("tb_nop", text_); }
void TBNop::appendCompact(std::string& out) const { appendElementWithText(out, "tb_nop", nullptr, text_); }
void TBNop::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

// --- P ---------------------------------------------------------------------

P::~P() {
    // Takes over the children of every paragraph owned by this one alone, so
    // that no paragraph is destroyed while it still holds a nested one.
    CommandList pending = std::move(children);
    while (!pending.empty()) {
        CommandPtr command = std::move(pending.back());
        pending.pop_back();
        // A paragraph with another owner keeps its children, and any other kind of command is
        // simply released at the end of the round. The count is tested first because a null
        // pointer has a count of 0 and so is skipped before it is dereferenced.
        if (command.use_count() != 1 || typeid(*command) != typeid(P)) continue;
        auto& nested = static_cast<P&>(*command).children;
        for (CommandPtr& child : nested) pending.push_back(std::move(child));
        // Moving the children out leaves null pointers behind. Emptying the list means that the
        // nested paragraph, destroyed at the end of this round, finds nothing to take over, so
        // destructors do not pile up with the nesting depth.
        nested.clear();
    }
}

// Goes through nested paragraphs in document order with a stack on the heap, so deep nesting does
// not use up the call stack. Each entry remembers the next child to handle and the element that
// receives it.
void P::appendTo(Element& parent) const {
    struct Open {
        const P* paragraph;
        std::size_t next;
        Element* element;
    };
    std::vector<Open> open{{this, 0, &parent.appendChild(Element("p"))}};
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.paragraph->children.size()) {
            open.pop_back();
            continue;
        }
        // The index moves on before a nested paragraph is pushed, so the outer one resumes after
        // it. The push may also reallocate the stack, which is why top is not used once it has
        // happened.
        const Command& child = *top.paragraph->children[top.next++];
        // Only the innermost open element grows, so the pointers to the
        // outer ones stay valid until they are on top again.
        if (typeid(child) == typeid(P))
            open.push_back({static_cast<const P*>(&child), 0, &top.element->appendChild(Element("p"))});
        else
            child.appendTo(*top.element);
    }
}

std::vector<std::string> P::toLines(unsigned indent) const { return collectLines(*this, indent); }

// Writes the start tag when a paragraph is pushed and the end tag when it is popped, both at the
// paragraph's own indent, so an empty paragraph takes two lines. Collected by toLines at indent 2,
// the tags get one TAB and the children, at indent 4, two.
void P::writeLines(LineWriter& writer, unsigned indent) const {
    struct Open {
        const P* paragraph;
        std::size_t next;
        unsigned indent;
    };
    writeLine(writer, indent, "<p>");
    std::vector<Open> open{{this, 0, indent}};
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.paragraph->children.size()) {
            writeLine(writer, top.indent, "</p>");
            open.pop_back();
            continue;
        }
        const Command& child = *top.paragraph->children[top.next++];
        const unsigned inner = childIndent(top.indent);
        // The exact type is compared: a class derived from P would be written through its own
        // writeLines.
        if (typeid(child) == typeid(P)) {
            writeLine(writer, inner, "<p>");
            open.push_back({static_cast<const P*>(&child), 0, inner});
        } else {
            child.writeLines(writer, inner);
        }
    }
}

// Makes no visit for the paragraphs themselves: the visitor meets only the other commands,
// flattened in document order. A paragraph holding a, a nested paragraph with b, and then c gives
// a, b, c.
void P::accept(ContentsVisitor& visitor) const {
    std::vector<std::pair<const P*, std::size_t>> open{{this, 0}};
    while (!open.empty()) {
        auto& [paragraph, next] = open.back();
        if (next == paragraph->children.size()) {
            open.pop_back();
            continue;
        }
        // Both names bound above refer into the stack, so the index has to advance before a nested
        // paragraph is added and may move the entries.
        const Command& child = *paragraph->children[next++];
        if (typeid(child) == typeid(P))
            open.emplace_back(static_cast<const P*>(&child), 0);
        else
            child.accept(visitor);
    }
}

// --- Attribute-bearing commands --------------------------------------------

std::shared_ptr<Img> Img::create(Attributes attributes) { return withAttributes<Img>(std::move(attributes)); }
std::shared_ptr<Img> Img::fromTag(const Tag& tag) { return fromStartTag<Img>(tag); }
void Img::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<Fg> Fg::create(Attributes attributes) { return withAttributes<Fg>(std::move(attributes)); }
std::shared_ptr<Fg> Fg::fromTag(const Tag& tag) { return fromStartTag<Fg>(tag); }
void Fg::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }
// Throws AttributeError when the attribute is absent or its part before the comma is not a number.
std::int32_t Fg::tatePos() const { return position(*this, "tate_pos"); }
std::int32_t Fg::yokoPos() const { return position(*this, "yoko_pos"); }

// True when both positions are present and not empty. They are not parsed here, so a value such as
// "left" passes and tatePos would still throw.
bool Fg::hasPos() const {
    const auto tate = getAttribute("tate_pos");
    const auto yoko = getAttribute("yoko_pos");
    return tate && !tate->empty() && yoko && !yoko->empty();
}

std::shared_ptr<Audio> Audio::create(Attributes attributes) { return withAttributes<Audio>(std::move(attributes)); }
std::shared_ptr<Audio> Audio::fromTag(const Tag& tag) { return fromStartTag<Audio>(tag); }
void Audio::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }
// Only the exact text "true" counts; an absent attribute, "True" or "1" all give false.
bool Audio::loop() const { return getAttribute("loop") == "true"; }
bool Audio::autoplay() const { return getAttribute("autoplay") == "true"; }

std::shared_ptr<Br> Br::create(Attributes attributes) { return withAttributes<Br>(std::move(attributes)); }
std::shared_ptr<Br> Br::fromTag(const Tag& tag) { return fromStartTag<Br>(tag); }
void Br::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<H1> H1::create(const Attributes& attributes, std::string text) {
    // The attributes are copied from the caller's, whereas the text is moved in.
    auto heading = withAttributes<H1>(attributes);
    heading->setText(std::move(text));
    return heading;
}
// Sets no text; fromElement is the way to make a heading from a tag together with its content.
std::shared_ptr<H1> H1::fromTag(const Tag& tag) { return fromStartTag<H1>(tag); }
std::shared_ptr<H1> H1::fromElement(const Tag& tag, std::string text) { return create(tag.attributes, std::move(text)); }
Element H1::toElement() const { return elementWithText("h1", attributes, text_); }
void H1::appendCompact(std::string& out) const { appendElementWithText(out, "h1", &attributes, text_); }
// A heading cannot be visited by itself: one placed directly among a paragraph's children ends
// P::accept with this exception.
void H1::accept(ContentsVisitor&) const { throw std::runtime_error("Can not accept."); }

std::shared_ptr<A> A::create(const Attributes& attributes, std::string text) {
    auto link = withAttributes<A>(attributes);
    link->setText(std::move(text));
    return link;
}
std::shared_ptr<A> A::fromTag(const Tag& tag) { return fromStartTag<A>(tag); }
std::shared_ptr<A> A::fromElement(const Tag& tag, std::string text) { return create(tag.attributes, std::move(text)); }
Element A::toElement() const { return elementWithText("a", attributes, text_); }
void A::appendCompact(std::string& out) const { appendElementWithText(out, "a", &attributes, text_); }
void A::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<TBWait> TBWait::create(Attributes attributes) { return withAttributes<TBWait>(std::move(attributes)); }
std::shared_ptr<TBWait> TBWait::fromTag(const Tag& tag) { return fromStartTag<TBWait>(tag); }
void TBWait::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<Video> Video::create(Attributes attributes) { return withAttributes<Video>(std::move(attributes)); }
std::shared_ptr<Video> Video::fromTag(const Tag& tag) { return fromStartTag<Video>(tag); }
void Video::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::shared_ptr<TBLet> TBLet::create(Attributes attributes) { return withAttributes<TBLet>(std::move(attributes)); }
std::shared_ptr<TBLet> TBLet::fromTag(const Tag& tag) { return fromStartTag<TBLet>(tag); }
void TBLet::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }
std::string TBLet::scope() const { return namePart(*this, 0); }
std::string TBLet::variable() const { return namePart(*this, 1); }
// On unless switched off: an absent attribute compares unequal to "false" and so gives true, the
// opposite default to that of Audio::loop.
bool TBLet::calc() const { return getAttribute("calc") != "false"; }

std::shared_ptr<TBTrace> TBTrace::fromTag(const Tag& tag) { return fromStartTag<TBTrace>(tag); }
// Does nothing, so a walk passes over the command without the visitor noticing it.
void TBTrace::accept(ContentsVisitor&) const {}

std::shared_ptr<Input> Input::create(Attributes attributes) { return withAttributes<Input>(std::move(attributes)); }
std::shared_ptr<Input> Input::fromTag(const Tag& tag) { return fromStartTag<Input>(tag); }
void Input::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

std::int32_t Input::maxlength() const {
    const auto value = getAttribute("maxlength");
    // The whole value has to be a number, with no cut at a comma: "10,20" throws here. A negative
    // number is returned as it is.
    return toInt32("maxlength", value, value.value_or(""));
}

// --- Text, Blank -----------------------------------------------------------

Text::Text(std::string_view text) {
    // Strips white space from the front only: " \thi " becomes "hi ". Text that is all white space
    // ends with start equal to its size, for which substr returns an empty string rather than
    // throwing.
    std::size_t start = 0;
    // TAB, LF, VT, FF, CR and space.
    while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r'))) ++start;
    text_ = text.substr(start);
}

void Text::appendTo(Element& parent) const { parent.appendChild(Element::textNode(text_)); }
std::vector<std::string> Text::toLines(unsigned indent) const { return collectLines(*this, indent); }
void Text::writeLines(LineWriter& writer, unsigned indent) const {
    // Appends to the line just started and starts no other, so the text takes one line whatever
    // its length.
    appendEscapedRun(writer.startIndentedLine(indent), text_);
}
void Text::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

// In the tree a blank is a text node holding a line break; when written it is an empty line
// instead.
void Blank::appendTo(Element& parent) const { parent.appendChild(Element::textNode("\r\n")); }
std::vector<std::string> Blank::toLines(unsigned indent) const { return collectLines(*this, indent); }
// Starting the line is the whole output. The indent is left out so that the empty line carries no
// TABs.
void Blank::writeLines(LineWriter& writer, unsigned) const { writer.startLine(); }
void Blank::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

// --- Nav -------------------------------------------------------------------

void Nav::appendTo(Element& parent) const {
    Element& nav = parent.appendChild(Element("nav"));
    // The heading is optional and goes before the links in both forms. The links are not tested
    // for null, so each pointer in the list must be set.
    if (heading) heading->appendTo(nav);
    for (const auto& link : links) link->appendTo(nav);
}

std::vector<std::string> Nav::toLines(unsigned indent) const { return collectLines(*this, indent); }

void Nav::writeLines(LineWriter& writer, unsigned indent) const {
    const unsigned inner = childIndent(indent);
    writeLine(writer, indent, "<nav>");
    if (heading) heading->writeLines(writer, inner);
    for (const auto& link : links) link->writeLines(writer, inner);
    writeLine(writer, indent, "</nav>");
}

// Hands over only the block as a whole; a visitor that wants the heading or the links has to read
// them from it.
void Nav::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

// --- Ruby ------------------------------------------------------------------

std::shared_ptr<Ruby> Ruby::create(std::string base, std::string reading) {
    auto ruby = std::make_shared<Ruby>();
    ruby->base = std::move(base);
    ruby->reading = std::move(reading);
    // These are defaults for a ruby made in code; paren supplies empty text for one that was
    // filled with fewer.
    ruby->parens = {"(", ")"};
    return ruby;
}

void Ruby::appendTo(Element& parent) const {
    Element& ruby = parent.appendChild(Element("ruby"));
    // The four children are added in a fixed order, base, opening parenthesis, reading, closing
    // parenthesis, even when some are empty.
    ruby.appendChild(textElement("rb", base));
    ruby.appendChild(textElement("rp", std::string(paren(*this, 0))));
    ruby.appendChild(textElement("rt", reading));
    ruby.appendChild(textElement("rp", std::string(paren(*this, 1))));
}

std::vector<std::string> Ruby::toLines(unsigned indent) const { return collectLines(*this, indent); }

void Ruby::writeLines(LineWriter& writer, unsigned indent) const {
    // All the parts go on this one line, so the reference stays valid to the end of the method. An
    // empty part is written as a start and an end tag, not in the self-closed form that
    // appendElementWithText uses.
    std::string& line = writer.startIndentedLine(indent);
    line += "<ruby><rb>";
    appendEscapedRun(line, base);
    line += "</rb><rp>";
    appendEscapedRun(line, paren(*this, 0));
    line += "</rp><rt>";
    appendEscapedRun(line, reading);
    line += "</rt><rp>";
    appendEscapedRun(line, paren(*this, 1));
    line += "</rp></ruby>";
}

void Ruby::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

}  // namespace talebook
