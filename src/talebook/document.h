#pragma once
// The Talebook document, the builder through which the forward conversion
// assembles it, its exact text, and its reading from a document text.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "talebook/commands.h"
#include "talebook/element.h"

namespace talebook {

// Malformed markup met while reading a document text. The message names what
// was wrong, the tag text as far as it was read and the byte offset.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Talebook;

// Receives the top-level commands of a document's contents division as the
// reading completes them, so that a large document need not be held whole.
class ContentsHandler {
public:
    virtual ~ContentsHandler() = default;
    // A contents division starts. The commands of an earlier division are
    // void: the last division read is the document's contents.
    virtual void contentsStarted() = 0;
    virtual void add(CommandPtr command) = 0;
    // True: the commands of a paragraph are handed over as they complete, in
    // place of the paragraph, for a handler that visits them in order anyway
    // (a paragraph is never visited itself); a long paragraph is then never
    // held whole.
    virtual bool opensParagraphs() const { return false; }
    // True: the links of a navigation block are handed to addLink one by
    // one as they complete, and the block, without them, to add when it
    // ends; a block of many links is then never held whole.
    virtual bool streamsLinks() const { return false; }
    virtual void addLink(const A& /*link*/) {}
};

// Reads a document text as Talebook (documentText) does, setting title,
// caption and headings of `document`, but handing the contents' commands to
// the handler (in order, each once no later markup can change it) instead of
// keeping them. Throws ReadError for malformed markup.
void readDocument(std::string_view documentText, Talebook& document, ContentsHandler& handler);

class Talebook {
public:
    std::string title;                      // plain text
    // Texts that may carry markup; written as they stand when that markup is
    // well-formed, else escaped as plain text.
    std::string caption;
    common::OrderedMap headings;            // id -> text, in order of first addition
    common::OrderedMap contentsAttributes;  // name -> value
    CommandList commands;

    Talebook() = default;
    // Reads a document text (UTF-8, byte order mark already removed); throws
    // ReadError for malformed markup. Fills title, caption, headings and
    // commands.
    explicit Talebook(std::string_view documentText);

    // The whole document: CR LF after every line, TAB indentation.
    std::string toText() const;
    // Calls accept on each command in order.
    void acceptAll(ContentsVisitor& visitor) const;
};

// Writes a document's text progressively: the page up to the contents
// division's start tag, then the top-level commands one at a time, then the
// rest of the page. toText is this writer run over a whole document, so a
// document written command by command has exactly the bytes of its toText.
// Between calls the caller may take the text out of `out` (write it away and
// clear it): a command that continues the line of a Text or Ruby only appends.
class DocumentWriter {
public:
    // `room`, when given, is told of every long command before any of its
    // bytes are written, and may take the text out of `out` then as between
    // calls.
    explicit DocumentWriter(DocumentText& out, LongCommandRoom* room = nullptr);
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    // Declaration, head, caption, headings and the contents division's start
    // tag, from the document's fields; its commands are not written.
    void writeStart(const Talebook& document);
    void write(const Command& command) { command.writeInto(lines_, contentsIndent); }
    // Ends the last line, the contents division and the page.
    void writeEnd();

private:
    // The contents' commands are written at indent value 4, inside the body
    // (at 2).
    static constexpr unsigned contentsIndent = 4;
    DocumentText& out_;
    DocumentLines lines_;
};

class TalebookBuilder {
public:
    TalebookBuilder& setTitle(std::string title);
    TalebookBuilder& setCaption(std::string caption);
    TalebookBuilder& addHeading(std::string_view id, std::string text);
    TalebookBuilder& setContentsAttribute(std::string_view name, std::string value);
    TalebookBuilder& add(CommandPtr command);
    TalebookBuilder& addAll(const CommandList& commands);
    // Removes the last `count` commands; the caller guarantees count <= size.
    TalebookBuilder& removeLast(std::size_t count);
    // Hands the fields to a new document (the builder is left empty).
    Talebook build();

    const CommandList& commands() const { return document_.commands; }

private:
    Talebook document_;
};

}  // namespace talebook
