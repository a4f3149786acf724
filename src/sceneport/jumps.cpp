#include "sceneport/jumps.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/nscr/alias_tables.h"
#include "sceneport/refusal_messages.h"
#include "sceneport/variables.h"

namespace sceneport {

namespace {

using refusal::badParameters;
using refusal::unexpectedCode;
using refusal::unexpectedLineEnd;

[[noreturn]] void rejectToken(const Token& token) { throw ConversionError(unexpectedCode, token); }

// Appends the operator to the condition, "<" and ">" in their full-width
// forms, the way conditions have always been written into documents.
void appendConditionOperator(std::string& condition, std::string_view text) {
    for (char c : text) {
        if (c == '<') {
            condition += "＜";
        } else if (c == '>') {
            condition += "＞";
        } else {
            condition += c;
        }
    }
}

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Byte by byte: a search for any of the white space characters calls the
// library's byte search for every byte it looks at.
std::string_view trimWhiteSpace(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

// An empty condition is none.
talebook::CommandPtr makeLink(ForwardRun& run, std::string_view label, std::string_view condition) {
    auto link = run.commands.make<talebook::A>();
    {
        auto attributes = link->attributes.refill();
        attributes.set("href", hrefMark, hrefName(label));
        if (!condition.empty()) attributes.set("cond", condition);
    }
    return link;
}

}  // namespace

talebook::CommandPtr convertIf(TokenStream& stream, ForwardRun& run) {
    stream.skipSpaces();
    std::string condition;
    std::optional<Token> word;  // the word that ends the condition
    while (!word && stream.hasNext()) {
        const Token token = stream.next();
        switch (token.type) {
        case TokenType::numVar:
        case TokenType::strVar:
            variableName(token.text, run.aliases).appendTo(condition);
            break;
        case TokenType::operator_:
        case TokenType::otherChar:
            if (token.text == ":") {
                // The engine reads ":" as the end of the condition: the
                // command word stands after it.
                stream.skipSpaces();
                if (!stream.hasNext()) break;
                if (!stream.isKind(TokenType::symbol)) rejectToken(stream.next());
                word = stream.next();
                break;
            }
            appendConditionOperator(condition, token.text);
            break;
        case TokenType::number:
        case TokenType::leftParen:
        case TokenType::rightParen:
        case TokenType::space:
            condition += token.text;
            break;
        case TokenType::stringLiteral:
            condition += expressionString(token.text);
            break;
        case TokenType::symbol: {
            if (token.text == "mod") {
                condition += '%';
                break;
            }
            if (std::string_view literal = nscr::lookupStrAlias(run.aliases, token.text); !literal.empty()) {
                condition += expressionString(literal);
                break;
            }
            if (std::string_view number = nscr::lookupNumAlias(run.aliases, token.text); !number.empty()) {
                condition += number;
                break;
            }
            word = token;
            break;
        }
        default:
            rejectToken(token);
        }
    }
    // A line that ends inside the condition, even on "mod" or an alias name,
    // has no command word to act on.
    if (!word) throw ConversionError(unexpectedLineEnd);
    if (word->text != "goto") return run.commands.make<talebook::TBNop>();
    return convertGoto(stream, run, trimWhiteSpace(condition));
}

talebook::CommandPtr convertGoto(TokenStream& stream, ForwardRun& run, std::string_view condition) {
    std::string_view label;
    if (!readParams(stream, {{TokenType::labelRef, &label}})) throw ConversionError(badParameters);
    return makeLink(run, label, condition);
}

talebook::CommandList convertTablegoto(TokenStream& stream, ForwardRun& run) {
    talebook::CommandList links;
    convertTablegoto(stream, run, [&links](talebook::CommandPtr link) { links.push_back(std::move(link)); });
    return links;
}

void convertTablegoto(TokenStream& stream, ForwardRun& run, const std::function<void(talebook::CommandPtr)>& add) {
    // The labels are read twice, checked first and then made into links, so
    // that none is kept meanwhile. A refused tablegoto stops where the check
    // found the fault.
    std::string_view variable;
    stream.mark();
    if (!readParams(stream, {{TokenType::numVar, &variable}})) throw ConversionError(badParameters);
    bool anyLabel = false;
    while (stream.hasNextValue()) {
        if (!stream.nextText(TokenType::labelRef)) throw ConversionError(badParameters);
        anyLabel = true;
    }
    if (!anyLabel) throw ConversionError(badParameters);
    // "name == k" for the k-th label, made in one string.
    std::string condition = variableName(variable, run.aliases).text();
    condition += " == ";
    const std::size_t conditionStart = condition.size();

    stream.reset();
    readParams(stream, {{TokenType::numVar, &variable}});
    for (std::size_t k = 0; stream.hasNextValue(); ++k) {
        condition.resize(conditionStart);
        // Written in place, without a string made for each number.
        char digits[std::numeric_limits<std::size_t>::digits10 + 1];
        condition.append(digits, std::to_chars(std::begin(digits), std::end(digits), k).ptr);
        add(makeLink(run, *stream.nextText(TokenType::labelRef), condition));
    }
}

}  // namespace sceneport
