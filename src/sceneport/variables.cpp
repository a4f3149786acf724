#include "sceneport/variables.h"

#include <cstdint>

#include "common/numbers.h"
#include "import/nscr/quoting.h"
#include "import/nscr/token.h"
#include "sceneport/refusal_messages.h"
#include "talebook/correspondences.h"

namespace sceneport {

namespace {

using refusal::badParameters;
using refusal::unexpectedCode;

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
            variableName(token.text, run.aliases).appendTo(value);
            break;
        case TokenType::symbol: {
            if (token.text == "mod") {
                value += '%';
                break;
            }
            const std::string_view number = nscr::lookupNumAlias(run.aliases, token.text);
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
            value += nscr::unquoted(token.text);
            break;
        case TokenType::space:
            value += token.text;
            break;
        case TokenType::symbol: {
            const std::string_view literal = nscr::lookupStrAlias(run.aliases, token.text);
            if (literal.empty()) throw ConversionError(badParameters);
            value += nscr::unquoted(literal);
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

// The number a variable's index names. Most are a few digits, which stay
// below 2^31 whatever they are and are read here; any other text is read
// (or refused) as a number in full.
std::int32_t variableIndex(std::string_view index) {
    constexpr std::size_t shortDigits = 9;
    if (index.empty() || index.size() > shortDigits) return common::toInt32(index);
    std::int32_t number = 0;
    for (const char c : index) {
        if (c < '0' || c > '9') return common::toInt32(index);
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

VariableName variableName(std::string_view token, const nscr::Aliases& aliases) {
    const bool string = !token.empty() && token.front() == '$';
    std::string_view written = token.empty() ? token : token.substr(1);
    if (!written.empty() && written.front() == '%') {
        throw ConversionError("変数番号参照には対応していません");
    }
    // Alias names are words, which start with a letter or "_": a written
    // number is never one, and is not looked up.
    const bool writtenAsNumber = !written.empty() && written.front() >= '0' && written.front() <= '9';
    std::string_view index = writtenAsNumber ? std::string_view() : nscr::lookupNumAlias(aliases, written);
    if (index.empty()) index = written;

    if (variableIndex(index) < talebook::firstSystemVariable) return {string ? "save:s" : "save:i", index};
    return {string ? "sys:s" : "sys:i", index};
}

std::string expressionString(std::string_view literal) {
    // Appended piece by piece: the optimiser warns, wrongly, of overlapping
    // copies in a literal joined to a temporary string.
    std::string text(1, '\'');
    text += nscr::unquoted(literal);
    text += '\'';
    return text;
}

std::string labelHref(std::string_view label) {
    std::string href(hrefMark);
    href += hrefName(label);
    return href;
}

talebook::CommandPtr convertMov(TokenStream& stream, ForwardRun& run) {
    stream.skipSpaces();
    if (!stream.hasNext()) throw ConversionError(unexpectedCode);
    const Token& target = stream.next();
    if (target.type != TokenType::numVar && target.type != TokenType::strVar) {
        throw ConversionError(unexpectedCode);
    }

    const std::string name = variableName(target.text, run.aliases).text();
    if (!stream.hasNextValue()) throw ConversionError(unexpectedCode);
    bool calc = target.type == TokenType::numVar;
    std::string value = calc ? readNumberValue(stream, run) : readStringValue(stream, run, calc);

    auto let = run.commands.reuse<talebook::TBLet>();
    {
        auto attributes = let->attributes.refill();
        attributes.set("name", name);
        attributes.set("text", value);
        attributes.set("calc", calc ? "true" : "false");
    }
    return let;
}

namespace {

// `step` is what the variable's value becomes: " + 1" or " - 1" after its name.
talebook::CommandPtr stepVariable(TokenStream& stream, ForwardRun& run, const char* step) {
    std::string_view variable;
    if (!readParams(stream, {{TokenType::numVar, &variable}})) throw ConversionError(badParameters);

    // The value starts with the name: one string holds both.
    std::string value = variableName(variable, run.aliases).text();
    const std::size_t nameSize = value.size();
    value += step;
    auto let = run.commands.reuse<talebook::TBLet>();
    {
        auto attributes = let->attributes.refill();
        attributes.set("name", std::string_view(value).substr(0, nameSize));
        attributes.set("text", value);
    }
    return let;
}

}  // namespace

talebook::CommandPtr convertInc(TokenStream& stream, ForwardRun& run) { return stepVariable(stream, run, " + 1"); }

talebook::CommandPtr convertDec(TokenStream& stream, ForwardRun& run) { return stepVariable(stream, run, " - 1"); }

}  // namespace sceneport
