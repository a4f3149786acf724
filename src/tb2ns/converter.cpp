#include "tb2ns/converter.h"

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "import/nscr/charset.h"
#include "import/nscr/util.h"
#include "talebook/document.h"
#include "tb2ns/visitor.h"

namespace tb2ns {
namespace {

constexpr std::string_view lineEnd = "\r\n";

// Only the first byte is tested: a document never starts with 0xEF otherwise.
std::string_view withoutByteOrderMark(std::string_view bytes) {
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF) bytes.remove_prefix(3);
    return bytes;
}

void appendDeclaration(std::string& script, std::string_view name, std::string_view number) {
    script.append("numalias ").append(name).append(",").append(number).append(lineEnd);
}

// The definition section with every declaration the visit collected, then the
// start label and the command lines.
std::string assembleScript(const TB2NSVisitor& visitor, const nscr::AliasTable& numAliases) {
    std::string script;
    script.append("*define").append(lineEnd).append("linepage").append(lineEnd);
    for (const std::string& declaration : visitor.channelDeclarations())
        script.append(declaration).append(lineEnd);
    for (const auto& [name, number] : numAliases) appendDeclaration(script, name, number);
    script.append(lineEnd).append("game").append(lineEnd);
    script.append(lineEnd).append("*start").append(lineEnd);
    script.append(visitor.bodyText());
    return script;
}

}  // namespace

ReverseResult convertDocumentToScript(const sceneport::Options& options, std::string_view bytes,
                                      std::ostream& out) {
    // A document that cannot be read is not a visit error: it leaves here.
    const talebook::Talebook document(withoutByteOrderMark(bytes));
    nscr::AliasTable numAliases;
    TB2NSVisitor visitor(options.nonop, numAliases);
    try {
        document.acceptAll(visitor);
    } catch (const std::exception& error) {
        out << nscr::toShiftJis(std::string("conversion error: ") + error.what()) << "\n";
        return {10, {}};
    }
    return {0, assembleScript(visitor, numAliases)};
}

int convertDocument(const sceneport::Options& options, std::string_view bytes, std::ostream& out) {
    ReverseResult result = convertDocumentToScript(options, bytes, out);
    if (result.exitCode != 0) return result.exitCode;
    // The command lines already hold the script code page where they need it.
    if (options.print)
        out << result.script << "\n";
    else
        common::writeFileAtomically(std::filesystem::path(options.output), result.script);
    return 0;
}

}  // namespace tb2ns
