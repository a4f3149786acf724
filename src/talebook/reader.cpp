// Reading a document text back into a Talebook.
//
// The text is cut into items (text, skipped markup, start, end and empty tags)
// by a scanner, and the items are handed to a stack of levels. A level stands
// for one element whose content is being read (root, head, body, contents
// division, paragraph, navigation block, ruby); its kind decides which start,
// end and text actions apply. The stack is explicit so that nesting depth in
// the input never becomes call depth.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "talebook/commands.h"
#include "talebook/document.h"
#include "talebook/element.h"

namespace talebook {
namespace {

// Levels are opened only by paragraphs (and the few outer elements), so real
// documents stay a handful deep; the limit bounds the memory that hostile
// nesting can make the level stack take.
constexpr std::size_t maxLevels = 100000;

// Element texts (the decoded span between a start tag and its end tag) of
// elements nested in same-named elements overlap; without a bound, a document
// of n nested "a" elements would make texts of n * n bytes in total. The bound
// is generous for any document whose texts do not overlap.
constexpr std::size_t elementTextFactor = 8;
constexpr std::size_t elementTextSlack = std::size_t{16} << 20;

// Tag texts quoted in error messages are cut to this many bytes.
constexpr std::size_t excerptLimit = 80;

bool isSpace(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// The offset of the first c at or after pos, or npos. The spans searched here
// are mostly a few bytes long (indentation between elements, attribute
// values), where a plain loop beats the library search; long ones go to it.
std::size_t findByte(std::string_view text, std::size_t pos, char c) {
    const std::size_t quick = std::min(text.size(), pos + 32);
    for (; pos < quick; ++pos)
        if (text[pos] == c) return pos;
    return pos < text.size() ? text.find(c, pos) : std::string_view::npos;
}

std::string_view trimLeading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    return text.substr(i);
}

bool isBlankLine(std::string_view text) {
    // "\n[ \t]*\r?\n" anywhere. A failed try stops at a character that is not
    // LF, so the next LF is never before it and the scan stays linear.
    std::size_t i = text.find('\n');
    while (i != std::string_view::npos) {
        std::size_t j = i + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j < text.size() && text[j] == '\r') ++j;
        if (j < text.size() && text[j] == '\n') return true;
        i = text.find('\n', j);
    }
    return false;
}

enum class ItemKind { endOfText, text, skipped, startTag, endTag, emptyTag };

struct Item {
    ItemKind kind = ItemKind::endOfText;
    std::size_t begin = 0;  // offset of the item's first byte
    std::size_t end = 0;    // offset just past the item
    Tag tag;                // for the three tag kinds
};

[[noreturn]] void fail(std::string_view problem, std::string_view text, std::size_t begin,
                       std::size_t readTo) {
    std::string_view excerpt = text.substr(begin, readTo - begin);
    bool cut = excerpt.size() > excerptLimit;
    if (cut) {
        std::size_t size = excerptLimit;
        // Do not split a UTF-8 sequence.
        while (size > 0 && (static_cast<unsigned char>(excerpt[size]) & 0xC0) == 0x80) --size;
        excerpt = excerpt.substr(0, size);
    }
    std::string message(problem);
    message += " at byte offset ";
    message += std::to_string(begin);
    message += ": ";
    message += excerpt;
    if (cut) message += "...";
    throw ReadError(message);
}

// Cuts the document text into items, one per call.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void next(Item& item) {
        item.begin = pos_;
        if (pos_ >= text_.size()) {
            item.kind = ItemKind::endOfText;
            item.end = pos_;
            return;
        }
        if (text_[pos_] != '<') {
            item.kind = ItemKind::text;
            std::size_t end = findByte(text_, pos_, '<');
            pos_ = end == std::string_view::npos ? text_.size() : end;
        } else if (startsWith("<!--")) {
            skipPast("-->", 4, "comment never closed", item);
        } else if (startsWith("<![CDATA[")) {
            skipPast("]]>", 9, "CDATA section never closed", item);
        } else if (startsWith("<!")) {
            skipPast(">", 2, "declaration never closed", item);
        } else if (startsWith("<?")) {
            skipPast("?>", 2, "processing instruction never closed", item);
        } else {
            readTag(item);
        }
        item.end = pos_;
    }

    std::string_view text() const { return text_; }

private:
    bool startsWith(std::string_view prefix) const {
        return text_.substr(pos_, prefix.size()) == prefix;
    }

    void skipPast(std::string_view closer, std::size_t openerSize, std::string_view problem,
                  Item& item) {
        std::size_t found = text_.find(closer, pos_ + openerSize);
        if (found == std::string_view::npos) fail(problem, text_, pos_, text_.size());
        item.kind = ItemKind::skipped;
        pos_ = found + closer.size();
    }

    [[noreturn]] void failTag(std::string_view problem, std::size_t at) const {
        fail(problem, text_, pos_, at < text_.size() ? at + 1 : text_.size());
    }

    std::size_t skipSpace(std::size_t i) const {
        while (i < text_.size() && isSpace(text_[i])) ++i;
        return i;
    }

    // Offset of the first character at or after i that is white space, "/",
    // ">" or (when it stops names) "=".
    std::size_t scanName(std::size_t i, bool stopAtEquals) const {
        for (; i < text_.size(); ++i) {
            const char c = text_[i];
            if (isSpace(c) || c == '/' || c == '>' || (stopAtEquals && c == '=')) break;
        }
        return i;
    }

    void needMore(std::size_t i) const {
        if (i >= text_.size()) fail("tag not closed by \">\"", text_, pos_, text_.size());
    }

    void readTag(Item& item) {
        std::size_t i = pos_ + 1;
        bool isEnd = i < text_.size() && text_[i] == '/';
        if (isEnd) ++i;
        std::size_t nameEnd = scanName(i, false);
        if (nameEnd == i) {
            needMore(i);
            failTag("tag without element name", i);
        }
        item.tag.name.assign(text_.substr(i, nameEnd - i));
        item.tag.attributes.clear();
        i = skipSpace(nameEnd);
        for (;;) {
            needMore(i);
            if (text_[i] == '>') {
                item.kind = isEnd ? ItemKind::endTag : ItemKind::startTag;
                break;
            }
            if (text_[i] == '/') {
                if (isEnd) failTag("\"/\" in an end tag", i);
                ++i;
                needMore(i);
                if (text_[i] != '>') failTag("\"/\" not followed by \">\"", i);
                item.kind = ItemKind::emptyTag;
                break;
            }
            i = readAttribute(i, item.tag.attributes);
        }
        pos_ = i + 1;
    }

    // Reads name, "=" and double-quoted value from i; returns the offset past
    // the white space that follows.
    std::size_t readAttribute(std::size_t i, Attributes& attributes) {
        std::size_t nameEnd = scanName(i, true);
        if (nameEnd == i) failTag("attribute without name", i);
        std::string_view name = text_.substr(i, nameEnd - i);
        i = skipSpace(nameEnd);
        needMore(i);
        if (text_[i] != '=') failTag("attribute without \"=\"", i);
        i = skipSpace(i + 1);
        needMore(i);
        if (text_[i] != '"') failTag("attribute value not in double quotes", i);
        std::size_t close = findByte(text_, i + 1, '"');
        needMore(close);
        attributes.set(name, decodeValue(text_.substr(i + 1, close - i - 1)));
        return skipSpace(close + 1);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

enum class LevelKind { root, head, body, commands, nav, ruby };

// A start tag recorded at a level, with the offset where its content begins.
struct OpenTag {
    Tag tag;
    std::size_t contentBegin = 0;
};

struct Level {
    LevelKind kind = LevelKind::root;
    OpenTag own;  // the level's own start tag
    // The latest start tag of each name met at this level; an entry here
    // stands in for the own tag when the names are equal.
    std::unordered_map<std::string, OpenTag> later;
    CommandList* list = nullptr;  // commands level: the list it fills
    // The command the level builds and the list that receives it when the
    // level ends (null for the contents division, which fills the document).
    CommandPtr built;
    CommandList* parentList = nullptr;

    const OpenTag* findOpen(const std::string& name) const {
        if (auto found = later.find(name); found != later.end()) return &found->second;
        return name == own.tag.name ? &own : nullptr;
    }
};

enum class CommandElement {
    none, tbStopbgm, img, fg, audio, br, tbClose, tbWait, video, tbLet, tbTrace, tbNop,
    tbStopAllse, input, a
};

CommandElement commandElement(std::string_view name) {
    static constexpr std::pair<std::string_view, CommandElement> table[] = {
        {"tb_stopbgm", CommandElement::tbStopbgm}, {"img", CommandElement::img},
        {"fg", CommandElement::fg},               {"audio", CommandElement::audio},
        {"br", CommandElement::br},               {"tb_close", CommandElement::tbClose},
        {"tb_wait", CommandElement::tbWait},      {"video", CommandElement::video},
        {"tb_let", CommandElement::tbLet},        {"tb_trace", CommandElement::tbTrace},
        {"tb_nop", CommandElement::tbNop},        {"tb_stop_allse", CommandElement::tbStopAllse},
        {"input", CommandElement::input},         {"a", CommandElement::a},
    };
    for (const auto& [elementName, element] : table)
        if (elementName == name) return element;
    return CommandElement::none;
}

// An element handed to an end action: its start tag and the span of its
// content. The text is decoded only when an action asks for it.
struct ClosedElement {
    const Tag& tag;
    std::size_t contentBegin;
    std::size_t contentEnd;
    // The tag itself when nothing reads it afterwards (an empty tag), so that
    // a command may take its attributes instead of copying them.
    Tag* spent = nullptr;
};

// fromTag: a command of the class with the tag's attributes.
template <class T>
std::shared_ptr<T> fromClosedTag(const ClosedElement& element) {
    if (!element.spent) return T::fromTag(element.tag);
    auto command = std::make_shared<T>();
    command->attributes = std::move(element.spent->attributes);
    return command;
}

class DocumentReader {
public:
    DocumentReader(std::string_view text, Talebook& document, ContentsHandler& handler)
        : scanner_(text),
          document_(document),
          handler_(handler),
          textBudget_(elementTextSlack + elementTextFactor * text.size()) {}

    void read() {
        if (!openRoot()) return;
        while (!levels_.empty()) {
            handOver(1);
            scanner_.next(item_);
            switch (item_.kind) {
            case ItemKind::endOfText:
                while (!levels_.empty()) closeLevel();
                break;
            case ItemKind::skipped: break;
            case ItemKind::text: onText(); break;
            case ItemKind::startTag: onStartTag(); break;
            case ItemKind::endTag: onEndTag(); break;
            case ItemKind::emptyTag: onEmptyTag(); break;
            }
        }
        handOver(0);
    }

private:
    // The first tag opens the root level; a document without tags is empty.
    bool openRoot() {
        for (;;) {
            scanner_.next(item_);
            switch (item_.kind) {
            case ItemKind::endOfText: return false;
            case ItemKind::text:
            case ItemKind::skipped: continue;
            case ItemKind::startTag: pushLevel(LevelKind::root); return true;
            case ItemKind::endTag:
            case ItemKind::emptyTag:
                fail("document does not begin with a start tag", scanner_.text(), item_.begin,
                     item_.end);
            }
        }
    }

    // Opens a level whose own start tag is the current item's tag.
    Level& pushLevel(LevelKind kind) {
        if (levels_.size() >= maxLevels)
            fail("elements nested deeper than " + std::to_string(maxLevels) + " levels",
                 scanner_.text(), item_.begin, item_.end);
        Level& level = levels_.emplace_back();
        level.kind = kind;
        level.own = OpenTag{item_.tag, item_.end};
        return level;
    }

    // Hands the top-level commands to the handler, all but the last `keep`:
    // a tb_nop element may still replace the last one.
    void handOver(std::size_t keep) {
        if (contents_.size() <= keep) return;
        const std::size_t count = contents_.size() - keep;
        for (std::size_t i = 0; i < count; ++i) handler_.add(std::move(contents_[i]));
        contents_.erase(contents_.begin(), contents_.begin() + static_cast<std::ptrdiff_t>(count));
    }

    // readCommands: a level whose commands fill `target`, emptied first.
    void pushCommandsLevel(CommandList& target, CommandPtr built, CommandList* parentList) {
        Level& level = pushLevel(LevelKind::commands);
        target.clear();
        level.list = &target;
        level.built = std::move(built);
        level.parentList = parentList;
    }

    void closeLevel() {
        Level& level = levels_.back();
        if (level.built) level.parentList->push_back(std::move(level.built));
        levels_.pop_back();
    }

    // Runs the start action for the current item's tag, if the level has one;
    // returns whether it opened an inner level.
    bool startAction() {
        const Tag& tag = item_.tag;
        Level& level = levels_.back();
        switch (level.kind) {
        case LevelKind::root:
            if (tag.name == "head") return pushLevel(LevelKind::head), true;
            if (tag.name == "body") return pushLevel(LevelKind::body), true;
            return false;
        case LevelKind::body: {
            const std::string* id = tag.attributes.find("id");
            if (tag.name != "div" || id == nullptr || *id != "contents") return false;
            handOver(0);
            // The last contents division read is the document's, with its attributes.
            document_.contentsAttributes = {};
            for (const auto& [name, value] : tag.attributes)
                if (name != "id") document_.contentsAttributes.set(name, value);
            handler_.contentsStarted();
            pushCommandsLevel(contents_, nullptr, nullptr);
            return true;
        }
        case LevelKind::commands: {
            CommandList* parentList = level.list;
            if (tag.name == "p") {
                auto paragraph = std::make_shared<P>();
                CommandList& children = paragraph->children;
                pushCommandsLevel(children, std::move(paragraph), parentList);
                return true;
            }
            if (tag.name == "nav" || tag.name == "ruby") {
                CommandPtr built;
                if (tag.name == "nav") built = std::make_shared<Nav>();
                else built = std::make_shared<Ruby>();
                Level& inner = pushLevel(tag.name == "nav" ? LevelKind::nav : LevelKind::ruby);
                inner.built = std::move(built);
                inner.parentList = parentList;
                return true;
            }
            return false;
        }
        case LevelKind::head:
        case LevelKind::nav:
        case LevelKind::ruby: return false;
        }
        return false;
    }

    void onStartTag() {
        // The tag is recorded at the level it was met in, even when it opens
        // an inner level.
        std::size_t index = levels_.size() - 1;
        startAction();
        OpenTag& entry = levels_[index].later[item_.tag.name];
        entry.tag = std::move(item_.tag);
        entry.contentBegin = item_.end;
    }

    void onEmptyTag() {
        // The inner level of an empty element has nothing to read.
        if (startAction()) closeLevel();
        endAction(ClosedElement{item_.tag, item_.end, item_.end, &item_.tag});
    }

    // An end tag closes its element once: a second one, like any end tag
    // that closes no open element, is ignored and never repeats an element.
    void onEndTag() {
        Level& level = levels_.back();
        const OpenTag* open = level.findOpen(item_.tag.name);
        if (open == nullptr) return;
        endAction(ClosedElement{open->tag, open->contentBegin, item_.begin});
        level.later.erase(item_.tag.name);
        if (item_.tag.name == level.own.tag.name) {
            closeLevel();
            // The start tag that opened the level was recorded at the level below.
            if (!levels_.empty()) levels_.back().later.erase(item_.tag.name);
        }
    }

    std::string elementText(const ClosedElement& element) {
        std::size_t size = element.contentEnd - element.contentBegin;
        if (size > textBudget_)
            fail("element texts of nested elements add up to more than " +
                     std::to_string(elementTextFactor) + " times the document size plus " +
                     std::to_string(elementTextSlack >> 20) + " MiB",
                 scanner_.text(), item_.begin, item_.end);
        textBudget_ -= size;
        return decodeValue(scanner_.text().substr(element.contentBegin, size));
    }

    void endAction(const ClosedElement& element) {
        Level& level = levels_.back();
        const std::string& name = item_.tag.name;
        switch (level.kind) {
        case LevelKind::root: break;
        case LevelKind::head:
            if (name == "title") document_.title = elementText(element);
            break;
        case LevelKind::body:
            if (name == "h1") {
                document_.caption = elementText(element);
            } else if (name == "h2") {
                // An h2 without id is not a heading.
                if (const std::string* id = element.tag.attributes.find("id"))
                    document_.headings.set(*id, elementText(element));
            }
            break;
        case LevelKind::commands: commandEndAction(*level.list, element); break;
        case LevelKind::nav: {
            auto& nav = static_cast<Nav&>(*level.built);
            if (name == "h1") nav.heading = H1::fromElement(element.tag, elementText(element));
            else if (name == "a") nav.links.push_back(A::fromElement(element.tag, elementText(element)));
            break;
        }
        case LevelKind::ruby: {
            auto& ruby = static_cast<Ruby&>(*level.built);
            if (name == "rb") ruby.base = elementText(element);
            else if (name == "rt") ruby.reading = elementText(element);
            else if (name == "rp") ruby.parens.push_back(elementText(element));
            break;
        }
        }
    }

    void commandEndAction(CommandList& list, const ClosedElement& element) {
        const Tag& tag = element.tag;
        switch (commandElement(item_.tag.name)) {
        case CommandElement::none: return;
        case CommandElement::tbStopbgm: list.push_back(std::make_shared<TBStopbgm>()); return;
        case CommandElement::img: list.push_back(fromClosedTag<Img>(element)); return;
        case CommandElement::fg: list.push_back(fromClosedTag<Fg>(element)); return;
        case CommandElement::audio: list.push_back(fromClosedTag<Audio>(element)); return;
        case CommandElement::br: list.push_back(fromClosedTag<Br>(element)); return;
        case CommandElement::tbClose: list.push_back(std::make_shared<TBClose>()); return;
        case CommandElement::tbWait: list.push_back(fromClosedTag<TBWait>(element)); return;
        case CommandElement::video: list.push_back(fromClosedTag<Video>(element)); return;
        case CommandElement::tbLet: list.push_back(fromClosedTag<TBLet>(element)); return;
        case CommandElement::tbTrace: list.push_back(fromClosedTag<TBTrace>(element)); return;
        case CommandElement::tbNop: appendNop(list, elementText(element)); return;
        case CommandElement::tbStopAllse: list.push_back(std::make_shared<TBStopAllse>()); return;
        case CommandElement::input: list.push_back(fromClosedTag<Input>(element)); return;
        case CommandElement::a: list.push_back(A::fromElement(tag, elementText(element))); return;
        }
    }

    // The text of a tb_nop element has already reached the text action; a Text
    // holding exactly it gives way to the TBNop.
    static void appendNop(CommandList& list, std::string text) {
        auto nop = std::make_shared<TBNop>(text);
        if (!list.empty()) {
            if (const auto* last = dynamic_cast<const Text*>(list.back().get());
                last != nullptr && last->text() == trimLeading(text)) {
                list.back() = std::move(nop);
                return;
            }
        }
        list.push_back(std::move(nop));
    }

    void onText() {
        Level& level = levels_.back();
        if (level.kind != LevelKind::commands) return;
        // Most text runs hold no reference and decode to themselves.
        std::string_view text = scanner_.text().substr(item_.begin, item_.end - item_.begin);
        std::string decoded;
        if (findByte(text, 0, '&') != std::string_view::npos) {
            decoded = decodeValue(text);
            text = decoded;
        }
        if (std::string_view content = trimLeading(text); !content.empty()) {
            // An empty line written before a text line is kept as a Blank, or
            // the Text's trimming would lose it.
            if (isBlankLine(text.substr(0, text.size() - content.size())))
                level.list->push_back(std::make_shared<Blank>());
            level.list->push_back(std::make_shared<Text>(text));
        } else if (isBlankLine(text)) {
            level.list->push_back(std::make_shared<Blank>());
        }
    }

    Scanner scanner_;
    Talebook& document_;
    ContentsHandler& handler_;
    // The contents division's commands not yet handed over.
    CommandList contents_;
    std::size_t textBudget_;
    // A deque: levels are never moved, so a level stays where it is while
    // inner levels come and go.
    std::deque<Level> levels_;
    Item item_;
};

// Keeps the commands in the document.
class CommandCollector final : public ContentsHandler {
public:
    explicit CommandCollector(CommandList& commands) : commands_(commands) {}
    void contentsStarted() override { commands_.clear(); }
    void add(CommandPtr command) override { commands_.push_back(std::move(command)); }

private:
    CommandList& commands_;
};

}  // namespace

void readDocument(std::string_view documentText, Talebook& document, ContentsHandler& handler) {
    DocumentReader(documentText, document, handler).read();
}

Talebook::Talebook(std::string_view documentText) {
    CommandCollector collector(commands);
    readDocument(documentText, *this, collector);
}

}  // namespace talebook
