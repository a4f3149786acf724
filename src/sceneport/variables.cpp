#include "sceneport/variables.h"

#include <cstdint>

#include "common/numbers.h"
#include "import/nscr/quoting.h"
#include "import/nscr/token.h"
#include "sceneport/refusal_messages.h"
#include "talebook/correspondences.h"

namespace sceneport {

namespace {

using talebook::Attributes;

using refusal::badParameters;
using refusal::unexpectedCode;
using refusal::unexpectedLineEnd;

[[noreturn]] void rejectToken(const Token& token) { throw ConversionError(unexpectedCode, token); }

// The value of a number assignment: numbers, parentheses, arithmetic and
// numeric aliases, spaces kept as written.
std::string readNumberValue(TokenStream& stream, ForwardRun& run) {
    std::string value;
    while (stream.hasNext()) {
        const Token& token = stream.next();
        switch (token.type) {
        case TokenType::number:
        case TokenType::leftParen:
        case TokenType::rightParen:
        case TokenType::space:
            value += token.text;
            break;
        case TokenType::operator_: {
            char first = token.text.empty() ? '\0' : token.text.front();
            if (first != '-' && first != '+' && first != '*' && first != '/') {
                throw ConversionError(unexpectedCode);
            }
            value += token.text;
            break;
        }
        case TokenType::numVar:
            // A number variable as an operand ("mov %1,%0 + 1", and the form in
            // which the reverse conversion writes inc and dec) is named as a
            // document variable, as conditions name theirs.
            value += variableName(token.text, run.aliases);
            break;
        case TokenType::symbol: {
            if (token.text == "mod") {
                value += '%';
                break;
            }
            std::string number = nscr::lookupNumAlias(run.aliases, token.text);
            if (number.empty()) throw ConversionError(badParameters);
            value += number;
            break;
        }
        case TokenType::comment:
            return value;
        default:
            rejectToken(token);
        }
    }
    return value;
}

// The value of a string assignment: literals and string aliases, optionally
// joined by "+", which makes the value an expression.
std::string readStringValue(TokenStream& stream, ForwardRun& run, bool& calc) {
    std::string value;
    while (stream.hasNext()) {
        const Token& token = stream.next();
        switch (token.type) {
        case TokenType::stringLiteral:
            value += nscr::unquote(token.text);
            break;
        case TokenType::space:
            value += token.text;
            break;
        case TokenType::symbol: {
            std::string literal = nscr::lookupStrAlias(run.aliases, token.text);
            if (literal.empty()) throw ConversionError(badParameters);
            value += nscr::unquote(literal);
            break;
        }
        case TokenType::operator_:
            if (token.text != "+") throw ConversionError(unexpectedCode);
            calc = true;
            value += '+';
            break;
        case TokenType::comment:
            return value;
        default:
            rejectToken(token);
        }
    }
    return value;
}

// "<" and ">" become their full-width forms, the way conditions have always
// been written into documents.
std::string conditionOperator(std::string_view text) {
    std::string replaced;
    replaced.reserve(text.size());
    for (char c : text) {
        if (c == '<') {
            replaced += "＜";
        } else if (c == '>') {
            replaced += "＞";
        } else {
            replaced += c;
        }
    }
    return replaced;
}

std::string_view trimWhiteSpace(std::string_view text) {
    constexpr std::string_view whiteSpace = " \t\n\v\f\r";
    std::size_t first = text.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(whiteSpace);
    return text.substr(first, last - first + 1);
}

talebook::CommandPtr makeLink(std::string_view label, std::optional<std::string> condition) {
    Attributes attributes;
    attributes.set("href", labelHref(label));
    if (condition && !condition->empty()) attributes.set("cond", std::move(*condition));
    return talebook::A::create(attributes);
}

}  // namespace

std::string variableName(std::string_view token, const nscr::Aliases& aliases) {
    char kind = !token.empty() && token.front() == '$' ? 's' : 'i';
    std::string_view written = token.empty() ? token : token.substr(1);
    if (!written.empty() && written.front() == '%') {
        throw ConversionError("変数番号参照には対応していません");
    }
    std::string index = nscr::lookupNumAlias(aliases, written);
    if (index.empty()) index = written;

    std::int32_t number = common::toInt32(index);
    std::string name = number < talebook::firstSystemVariable ? "save:" : "sys:";
    name += kind;
    name += index;
    return name;
}

std::string expressionString(std::string_view literal) {
    // Appended piece by piece: the optimiser warns, wrongly, of overlapping
    // copies in a literal joined to a temporary string.
    std::string text(1, '\'');
    text += nscr::unquote(literal);
    text += '\'';
    return text;
}

std::string labelHref(std::string_view label) {
    std::string href = "#";
    if (!label.empty()) href += label.substr(1);
    return href;
}

talebook::CommandPtr convertMov(TokenStream& stream, ForwardRun& run) {
    stream.skipSpaces();
    if (!stream.hasNext()) throw ConversionError(unexpectedCode);
    const Token& target = stream.next();
    if (target.type != TokenType::numVar && target.type != TokenType::strVar) {
        throw ConversionError(unexpectedCode);
    }

    std::string name = variableName(target.text, run.aliases);
    if (!stream.hasNextValue()) throw ConversionError(unexpectedCode);
    bool calc = target.type == TokenType::numVar;
    std::string value = calc ? readNumberValue(stream, run) : readStringValue(stream, run, calc);

    Attributes attributes;
    attributes.set("name", std::move(name));
    attributes.set("text", std::move(value));
    attributes.set("calc", calc ? "true" : "false");
    return talebook::TBLet::create(std::move(attributes));
}

talebook::CommandPtr convertIncDec(TokenStream& stream, ForwardRun& run) {
    const char* sign = stream.previousIs("inc") ? " + 1" : " - 1";
    std::string variable;
    if (!readParams(stream, {{TokenType::numVar, &variable}})) throw ConversionError(badParameters);

    std::string name = variableName(variable, run.aliases);
    Attributes attributes;
    attributes.set("name", name);
    attributes.set("text", name + sign);
    return talebook::TBLet::create(std::move(attributes));
}

talebook::CommandPtr convertIf(TokenStream& stream, ForwardRun& run) {
    stream.skipSpaces();
    std::string condition;
    const Token* word = nullptr;  // the word that ends the condition
    while (!word && stream.hasNext()) {
        const Token& token = stream.next();
        switch (token.type) {
        case TokenType::numVar:
        case TokenType::strVar:
            condition += variableName(token.text, run.aliases);
            break;
        case TokenType::operator_:
        case TokenType::otherChar:
            condition += conditionOperator(token.text);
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
            if (std::string literal = nscr::lookupStrAlias(run.aliases, token.text); !literal.empty()) {
                condition += expressionString(literal);
                break;
            }
            if (std::string number = nscr::lookupNumAlias(run.aliases, token.text); !number.empty()) {
                condition += number;
                break;
            }
            word = &token;
            break;
        }
        default:
            rejectToken(token);
        }
    }
    // A line that ends inside the condition, even on "mod" or an alias name,
    // has no command word to act on.
    if (!word) throw ConversionError(unexpectedLineEnd);
    if (word->text != "goto") return std::make_shared<talebook::TBNop>();
    return convertGoto(stream, run, std::string(trimWhiteSpace(condition)));
}

talebook::CommandPtr convertGoto(TokenStream& stream, ForwardRun&, std::optional<std::string> condition) {
    std::string label;
    if (!readParams(stream, {{TokenType::labelRef, &label}})) throw ConversionError(badParameters);
    return makeLink(label, std::move(condition));
}

talebook::CommandList convertTablegoto(TokenStream& stream, ForwardRun& run) {
    std::string variable;
    std::vector<std::string> labels;
    if (!readParamList(stream, {TokenType::numVar, &variable}, TokenType::labelRef, labels)) {
        throw ConversionError(badParameters);
    }
    std::string name = variableName(variable, run.aliases);
    talebook::CommandList links;
    links.reserve(labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k) {
        links.push_back(makeLink(labels[k], name + " == " + std::to_string(k)));
    }
    return links;
}

}  // namespace sceneport
