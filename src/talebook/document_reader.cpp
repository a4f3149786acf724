// Reading a document text back into a Talebook.
//
// The text is cut into items (text, skipped markup, start, end and empty tags)
// by a scanner, and the items are handed to a stack of levels. A level stands
// for one element whose content is being read (root, head, body, contents
// division, paragraph, navigation block, ruby); its kind decides which start,
// end and text actions apply. The stack is explicit so that nesting depth in
// the input never becomes call depth.
#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/line_ends.h"
#include "talebook/commands.h"
#include "talebook/document.h"
#include "talebook/element.h"
#include "talebook/element_commands.h"
#include "talebook/markup_scanner.h"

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

std::size_t leadingSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    return i;
}

std::string_view trimLeading(std::string_view text) { return text.substr(leadingSpace(text)); }

// The empty lines in a run of white space: each LF followed by blanks and a
// line end, overlapping ("\n\t\n\t\n" holds two).
// The text is the white space between two elements, a few bytes: one pass
// over it costs less than a library search for each LF.
std::size_t countBlankLines(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        std::size_t j = i + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j < text.size() && text[j] == '\r') ++j;
        if (j < text.size() && text[j] == '\n') ++count;
        i = j - 1;  // the look goes on at j, whose LF may start the next empty line
    }
    return count;
}

// Whether the command is of class T, which is final: the type's identity
// answers as a cast would, at a fraction of a cast's cost per text run.
template <class T>
bool isA(const Command& command) {
    static_assert(std::is_final_v<T>);
    return typeid(command) == typeid(T);
}

// Whether an element's name is the literal one: a comparison of a known
// number of bytes, which is a load and a compare where a comparison of any
// length may be a call.
template <std::size_t size>
constexpr bool isNamed(std::string_view name, const char (&literal)[size]) {
    return name.size() == size - 1 && std::char_traits<char>::compare(name.data(), literal, size - 1) == 0;
}

enum class LevelKind { root, head, body, commands, nav, ruby };

// What the end action of an element of that name at a level of that kind
// reads: nothing, the element's text only, or its start tag (and text). The
// start tag is read again only for the last; see DocumentReader::endAction.
enum class EndUse { nothing, text, tag };

EndUse endUse(LevelKind kind, std::string_view name) {
    switch (kind) {
    case LevelKind::root: return EndUse::nothing;
    case LevelKind::head: return isNamed(name, "title") ? EndUse::text : EndUse::nothing;
    case LevelKind::body:
        return isNamed(name, "h1") ? EndUse::text : isNamed(name, "h2") ? EndUse::tag : EndUse::nothing;
    case LevelKind::commands:
        switch (commandElement(name)) {
        case CommandElement::none: return EndUse::nothing;
        case CommandElement::tbNop: return EndUse::text;
        default: return EndUse::tag;
        }
    case LevelKind::nav: return isNamed(name, "h1") || isNamed(name, "a") ? EndUse::tag : EndUse::nothing;
    case LevelKind::ruby:
        return isNamed(name, "rb") || isNamed(name, "rt") || isNamed(name, "rp") ? EndUse::text : EndUse::nothing;
    }
    return EndUse::tag;
}

// Levels whose tag storage is kept for later levels.
constexpr std::size_t maxSpareOpenTags = 16;

// Where an open start tag stands: the offset of its "<" (the tag is read
// again when its end tag comes, if the end action needs it) and the offset
// just past its ">", where the element's content begins.
struct OpenTag {
    std::size_t tagAt;
    std::size_t contentAt;
};

// The start tags met at one level that no end tag has closed yet: the latest
// of each name. A level holds a few; one that holds many gets an index, so
// that a document of many different open elements is still read in linear
// time.
class OpenTags {
public:
    // The latest open start tag of that name, or null.
    const OpenTag* find(std::string_view name) const {
        const std::size_t i = indexOf(name);
        return i == none ? nullptr : &entries_[i].tag;
    }

    void set(std::string_view name, OpenTag tag) {
        if (const std::size_t i = indexOf(name); i != none) {
            entries_[i].tag = tag;
            return;
        }
        entries_.push_back({name, tag});
        if (index_) index_->emplace(name, entries_.size() - 1);
        else if (entries_.size() > indexThreshold) buildIndex();
    }

    // Forgets every tag; the storage stays for the next level that uses it.
    void clear() {
        entries_.clear();
        index_.reset();
    }

    void erase(std::string_view name) {
        const std::size_t i = indexOf(name);
        if (i == none) return;
        if (index_) index_->erase(name);
        // The last entry takes the place of the erased one: the order of
        // the entries means nothing.
        if (i + 1 != entries_.size()) {
            entries_[i] = entries_.back();
            if (index_) (*index_)[entries_[i].name] = i;
        }
        entries_.pop_back();
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    static constexpr std::size_t indexThreshold = 16;

    struct Entry {
        std::string_view name;  // in the document text
        OpenTag tag;
    };

    std::size_t indexOf(std::string_view name) const {
        if (index_) {
            const auto found = index_->find(name);
            return found == index_->end() ? none : found->second;
        }
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].name == name) return i;
        return none;
    }

    void buildIndex() {
        index_ = std::make_unique<std::unordered_map<std::string_view, std::size_t>>();
        for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].name, i);
    }

    std::vector<Entry> entries_;
    std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> index_;
};

// One element whose content is being read. Levels are kept small, since a
// hostile document may open as many as the reading allows: the level's own
// start tag is kept as its offset and read again when the level ends, its
// open tags are made only when one is met, and what a level builds is kept
// aside (see Building).
struct Level {
    LevelKind kind = LevelKind::root;
    bool builds = false;  // the level has the top Building
    std::size_t ownAt = 0;  // the offset of the level's own start tag
    // Start tags met at this level; an entry here stands in for the own tag
    // when the names are equal.
    std::unique_ptr<OpenTags> open;
    CommandList* list = nullptr;  // commands level: the list it fills
};

// The command a level builds and the list that receives it when the level
// ends.
struct Building {
    CommandPtr built;
    CommandList* parentList = nullptr;
};

// Commands kept for reuse: see DocumentReader::spareOrNew.
using Spares = std::array<CommandPtr, 2>;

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
        level.ownAt = item_.begin;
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

    // Opens a level of commands (contents division, paragraph) whose commands
    // fill `target`, emptied first.
    void pushCommandsLevel(CommandList& target, CommandPtr built, CommandList* parentList) {
        Level& level = pushLevel(LevelKind::commands);
        target.clear();
        level.list = &target;
        if (built) build(level, std::move(built), parentList);
    }

    void build(Level& level, CommandPtr built, CommandList* parentList) {
        level.builds = true;
        buildings_.push_back({std::move(built), parentList});
    }

    void closeLevel() {
        Level& level = levels_.back();
        if (level.builds) {
            Building& building = buildings_.back();
            building.parentList->push_back(std::move(building.built));
            buildings_.pop_back();
        }
        // A level that met tags leaves their storage to the next one: most
        // levels (a ruby, a paragraph) meet a few.
        if (level.open && spareOpenTags_.size() < maxSpareOpenTags) {
            level.open->clear();
            spareOpenTags_.push_back(std::move(level.open));
        }
        levels_.pop_back();
    }

    // Runs the start action for the current item's tag, if the level has one;
    // returns whether it opened an inner level.
    bool startAction() {
        const Tag& tag = item_.tag;
        Level& level = levels_.back();
        switch (level.kind) {
        case LevelKind::root:
            if (isNamed(tag.name, "head")) return pushLevel(LevelKind::head), true;
            if (isNamed(tag.name, "body")) return pushLevel(LevelKind::body), true;
            return false;
        case LevelKind::body: {
            if (!isNamed(tag.name, "div") || tag.attributes.find("id") != "contents") return false;
            handOver(0);
            // The last contents division read is the document's, with its
            // attributes: the names of the tag's attribute set come in their
            // written order, and those that become settings (tb_curl, ...) are
            // not listed names, so they keep the order the document gives them.
            document_.contentsAttributes = {};
            for (const auto& [name, value] : tag.attributes)
                if (name != "id") document_.contentsAttributes.set(name, std::string(value));
            handler_.contentsStarted();
            pushCommandsLevel(contents_, nullptr, nullptr);
            return true;
        }
        case LevelKind::commands: {
            CommandList* parentList = level.list;
            if (isNamed(tag.name, "p")) {
                if (handler_.opensParagraphs()) {
                    // The paragraph's commands join the list it stands in.
                    Level& inner = pushLevel(LevelKind::commands);
                    inner.list = parentList;
                    return true;
                }
                auto paragraph = std::make_shared<P>();
                CommandList& children = paragraph->children;
                pushCommandsLevel(children, std::move(paragraph), parentList);
                return true;
            }
            if (isNamed(tag.name, "nav") || isNamed(tag.name, "ruby")) {
                // Links handed over as they come must follow every command
                // before their block; none of those can change any more.
                if (isNamed(tag.name, "nav") && handler_.streamsLinks()) handOver(0);
                CommandPtr built;
                if (isNamed(tag.name, "nav")) built = std::make_shared<Nav>();
                else built = std::make_shared<Ruby>();
                Level& inner = pushLevel(isNamed(tag.name, "nav") ? LevelKind::nav : LevelKind::ruby);
                build(inner, std::move(built), parentList);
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
        // The tag is recorded at the level it was met in. A tag that opens an
        // inner level is closed with that level, which reads its own tag
        // again; it only ends the latest tag of its name at the level below,
        // which the inner level's end would otherwise find open.
        Level& level = levels_.back();
        const std::string_view name = item_.tag.name;
        if (startAction()) {
            if (level.open) level.open->erase(name);
            return;
        }
        if (!level.open) level.open = spareOpenTags();
        level.open->set(name, OpenTag{item_.begin, item_.end});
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
        const std::string_view name = item_.tag.name;
        const OpenTag* later = level.open ? level.open->find(name) : nullptr;
        const bool ownName = name == scanner_.tagName(level.ownAt);
        if (later == nullptr && !ownName) return;
        switch (endUse(level.kind, name)) {
        case EndUse::nothing: break;
        case EndUse::text:
            if (later) {
                endAction(ClosedElement{noTag_, later->contentAt, item_.begin});
                break;
            }
            [[fallthrough]];
        case EndUse::tag:
            // The start tag, read again.
            Scanner(scanner_.text(), later ? later->tagAt : level.ownAt).next(startItem_);
            endAction(ClosedElement{startItem_.tag, startItem_.end, item_.begin});
            break;
        }
        if (later) level.open->erase(name);
        if (ownName) closeLevel();
    }

    // An open tag set from an earlier level, or a new one.
    std::unique_ptr<OpenTags> spareOpenTags() {
        if (spareOpenTags_.empty()) return std::make_unique<OpenTags>();
        std::unique_ptr<OpenTags> open = std::move(spareOpenTags_.back());
        spareOpenTags_.pop_back();
        return open;
    }

    std::string elementText(const ClosedElement& element) {
        std::string decoded;
        const std::string_view text = elementText(element, decoded);
        if (text.data() == decoded.data()) return decoded;
        return std::string(text);
    }

    // The same, as a view: of the document itself where the text holds no
    // reference, which most element texts are (their own decoding, copied at
    // once by whoever keeps them); else of `decoded`, which the decoding fills.
    std::string_view elementText(const ClosedElement& element, std::string& decoded) {
        std::size_t size = element.contentEnd - element.contentBegin;
        if (size > textBudget_)
            fail("element texts of nested elements add up to more than " +
                     std::to_string(elementTextFactor) + " times the document size plus " +
                     std::to_string(elementTextSlack >> 20) + " MiB",
                 scanner_.text(), item_.begin, item_.end);
        textBudget_ -= size;
        const std::string_view written = scanner_.text().substr(element.contentBegin, size);
        if (written.find('&') == std::string_view::npos) return written;
        decoded = decodeValue(written);
        return decoded;
    }

    // What each case reads of the element is what endUse tells: the two
    // change together.
    void endAction(const ClosedElement& element) {
        Level& level = levels_.back();
        const std::string_view name = item_.tag.name;
        switch (level.kind) {
        case LevelKind::root: break;
        case LevelKind::head:
            if (isNamed(name, "title")) document_.title = elementText(element);
            break;
        case LevelKind::body:
            if (isNamed(name, "h1")) {
                document_.caption = elementText(element);
            } else if (isNamed(name, "h2")) {
                // An h2 without id is not a heading.
                if (const auto id = element.tag.attributes.find("id"))
                    document_.headings.set(*id, elementText(element));
            }
            break;
        case LevelKind::commands: commandEndAction(*level.list, element); break;
        case LevelKind::nav: {
            auto& nav = static_cast<Nav&>(*buildings_.back().built);
            if (isNamed(name, "h1")) nav.heading = H1::fromElement(element.tag, elementText(element));
            else if (isNamed(name, "a")) addLink(nav, link(element));
            break;
        }
        case LevelKind::ruby: {
            auto& ruby = static_cast<Ruby&>(*buildings_.back().built);
            if (isNamed(name, "rb")) ruby.base = elementText(element);
            else if (isNamed(name, "rt")) ruby.reading = elementText(element);
            else if (isNamed(name, "rp")) ruby.parens.push_back(elementText(element));
            break;
        }
        }
    }

    void commandEndAction(CommandList& list, const ClosedElement& element) {
        switch (commandElement(item_.tag.name)) {
        case CommandElement::none: return;
        case CommandElement::tbStopbgm: list.push_back(spareOrNew<TBStopbgm>(CommandElement::tbStopbgm)); return;
        case CommandElement::img: list.push_back(withAttributes<Img>(CommandElement::img, element)); return;
        case CommandElement::fg: list.push_back(withAttributes<Fg>(CommandElement::fg, element)); return;
        case CommandElement::audio: list.push_back(withAttributes<Audio>(CommandElement::audio, element)); return;
        case CommandElement::br: list.push_back(withAttributes<Br>(CommandElement::br, element)); return;
        case CommandElement::tbClose: list.push_back(spareOrNew<TBClose>(CommandElement::tbClose)); return;
        case CommandElement::tbWait: list.push_back(withAttributes<TBWait>(CommandElement::tbWait, element)); return;
        case CommandElement::video: list.push_back(withAttributes<Video>(CommandElement::video, element)); return;
        case CommandElement::tbLet: list.push_back(withAttributes<TBLet>(CommandElement::tbLet, element)); return;
        case CommandElement::tbTrace: list.push_back(withAttributes<TBTrace>(CommandElement::tbTrace, element)); return;
        case CommandElement::tbNop: {
            std::string decoded;
            appendNop(list, elementText(element, decoded), element.contentBegin == unmadeNopText_);
            return;
        }
        case CommandElement::tbStopAllse:
            list.push_back(spareOrNew<TBStopAllse>(CommandElement::tbStopAllse));
            return;
        case CommandElement::input: list.push_back(withAttributes<Input>(CommandElement::input, element)); return;
        case CommandElement::a: list.push_back(link(element)); return;
        }
    }

    // A handler that visits each command and lets it go (the conversion to a
    // script) would otherwise cost a heap object per element, freed right
    // after its visit, and the attribute storage of every tag afresh. So the
    // reader keeps the latest two commands it made of each kind below (the
    // last command read is held back until the next one comes); once nothing
    // but the reader holds one, the next element of that kind fills it
    // again. A command a handler keeps (a whole Talebook) is never touched
    // again: its kind gets a new one.
    template <class T>
    std::shared_ptr<T> spareOrNew(Spares& spares) {
        static_assert(std::is_final_v<T>);
        for (CommandPtr& spare : spares)
            if (spare && spare.use_count() == 1) return std::static_pointer_cast<T>(spare);
        auto made = std::make_shared<T>();
        // The older of the two gives way.
        spares[1] = std::move(spares[0]);
        spares[0] = made;
        return made;
    }
    template <class T>
    std::shared_ptr<T> spareOrNew(CommandElement kind) {
        return spareOrNew<T>(spares_[static_cast<std::size_t>(kind)]);
    }

    // A command of class T, a class of attributes only, with the element's
    // attributes: taken from the tag when it is spent, which gets the
    // storage of the attributes the command held before, to fill with the
    // next tag's; else copied.
    template <class T>
    std::shared_ptr<T> withAttributes(CommandElement kind, const ClosedElement& element) {
        std::shared_ptr<T> command = spareOrNew<T>(kind);
        if (element.spent) {
            using std::swap;
            swap(command->attributes, element.spent->attributes);
        } else {
            command->attributes = element.tag.attributes;
        }
        return command;
    }

    // A Text of the text, in a Text that only the reader holds any more
    // where there is one (as spareOrNew keeps them): the command is filled
    // again, in the storage its text had.
    std::shared_ptr<Text> textCommand(std::string_view text) {
        for (CommandPtr& spare : spareTexts_) {
            if (spare && spare.use_count() == 1) {
                auto command = std::static_pointer_cast<Text>(spare);
                command->setText(text);
                return command;
            }
        }
        auto made = std::make_shared<Text>(text);
        spareTexts_[1] = std::move(spareTexts_[0]);
        spareTexts_[0] = made;
        return made;
    }

    // The link of an "a" element, its attributes as withAttributes gives
    // them and its text set.
    std::shared_ptr<A> link(const ClosedElement& element) {
        std::string decoded;
        const std::string_view text = elementText(element, decoded);
        std::shared_ptr<A> command = withAttributes<A>(CommandElement::a, element);
        command->setText(text);
        return command;
    }

    void addLink(Nav& nav, std::shared_ptr<A> link) {
        if (handler_.streamsLinks()) handler_.addLink(*link);
        else nav.links.push_back(std::move(link));
    }

    // The text of a tb_nop element has already reached the text action; a Text
    // holding exactly it gives way to the TBNop. Where that Text was not made
    // (`textUnmade`, see onText), the TBNop takes the place it would have had.
    void appendNop(CommandList& list, std::string_view text, bool textUnmade) {
        const bool replacesText = !textUnmade && !list.empty() && isA<Text>(*list.back()) &&
                                  static_cast<const Text&>(*list.back()).text() == trimLeading(text);
        // A spare comment takes the text into the storage its own had, as a
        // spare Text does.
        std::shared_ptr<TBNop> nop = spareOrNew<TBNop>(CommandElement::tbNop);
        nop->setText(text);
        if (replacesText) list.back() = std::move(nop);
        else list.push_back(std::move(nop));
    }

    void onText() {
        Level& level = levels_.back();
        if (level.kind != LevelKind::commands) return;
        // Most text runs are the white space between two elements, and the
        // others mostly hold no reference: both decode to themselves, and
        // a reference can only follow the leading white space.
        std::string_view text = scanner_.text().substr(item_.begin, item_.end - item_.begin);
        std::string_view content = text.substr(leadingSpace(text));
        // The whole content of a tb_nop element makes no Text. Its decoding
        // matters only where a reference could add to its leading white
        // space, which gives Blanks: a reference right after it.
        const bool wholeNop = !content.empty() && isWholeNopText(level);
        std::string decoded;
        if ((!wholeNop || content.front() == '&') && findByte(content, 0, '&') != std::string_view::npos) {
            decoded = decodeValue(text);
            text = decoded;
            content = trimLeading(text);
        }
        // An empty line written before a text line is kept as a Blank, or
        // the Text's trimming would lose it.
        appendBlanks(level, text.substr(0, text.size() - content.size()));
        if (content.empty()) return;
        if (wholeNop) {
            unmadeNopText_ = item_.begin;
            return;
        }
        // The Text trims the same leading white space: handed over trimmed,
        // it is not looked at twice.
        level.list->push_back(textCommand(content));
    }

    // Whether the text item is the whole content of a tb_nop element: its end
    // tag follows at once, and the element's start tag, open at this level,
    // stands just before. The Text made of it would give way to the TBNop at
    // the end tag, which reads the same text again.
    bool isWholeNopText(const Level& level) const {
        constexpr std::string_view nopEnd = "</tb_nop>";
        if (!level.open || scanner_.text().substr(item_.end, nopEnd.size()) != nopEnd) return false;
        const OpenTag* nop = level.open->find("tb_nop");
        return nop && nop->contentAt == item_.begin;
    }

    // The Blanks that the white space between two commands stands for. In
    // the contents division every empty line is one, and so is every line
    // end after a ruby, whose line the writing leaves open for a Blank that
    // leaves no other trace: the commands a script's empty lines gave come
    // back one for one. They are handed over as they come, so that a long run
    // of empty lines is never held. Elsewhere a run gives one Blank at most.
    void appendBlanks(Level& level, std::string_view space) {
        if (level.list != &contents_) {
            if (countBlankLines(space) > 0) level.list->push_back(spareOrNew<Blank>(spareBlanks_));
            return;
        }
        const bool afterRuby = !contents_.empty() && isA<Ruby>(*contents_.back());
        const std::size_t count = afterRuby ? common::countLineEnds(space) : countBlankLines(space);
        for (std::size_t i = 0; i < count; ++i) {
            contents_.push_back(spareOrNew<Blank>(spareBlanks_));
            handOver(1);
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
    std::vector<Building> buildings_;  // one per level that builds, in order
    Item item_;
    Item startItem_;  // the start tag of the element an end tag closes
    // Where the text stands that onText made no Text of, being the whole
    // content of a tb_nop element.
    std::size_t unmadeNopText_ = std::string_view::npos;
    // The tag of an element whose end action reads only its text.
    const Tag noTag_;
    std::vector<std::unique_ptr<OpenTags>> spareOpenTags_;
    // The latest command made of each command element's kind (`a` is the
    // last of them), and of Blank and Text: see spareOrNew.
    std::array<Spares, static_cast<std::size_t>(CommandElement::a) + 1> spares_;
    Spares spareBlanks_;
    Spares spareTexts_;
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
