#pragma once
// The judgement of an independent XML parser (libxml2) on a document we
// wrote: every document must be well-formed XML, namespaces included, or a
// browser opening the page as XHTML shows an error instead of it. Shared by
// the unit tests and the forward fuzz harness; libxml2 is linked into those
// alone, never into the program.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <string>
#include <string_view>

namespace sceneport::testing {

// "" when libxml2 reads the document as well-formed XML; otherwise its first
// complaint, with the line it was made on.
inline std::string xmlWellFormednessError(std::string_view document) {
    if (document.size() > static_cast<std::size_t>(INT_MAX)) return "document too large to check";
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) return "libxml2 could not make a parser";
    const xmlDocPtr parsed =
        xmlCtxtReadMemory(context, document.data(), static_cast<int>(document.size()), "document.html", nullptr,
                          XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::string error;
    if (!parsed || !context->wellFormed || !context->nsWellFormed) {
        // Errors are kept in the context (XML_PARSE_NOERROR: none printed).
        const xmlErrorPtr last = xmlCtxtGetLastError(context);
        error = last && last->message ? "line " + std::to_string(last->line) + ": " + last->message
                                      : std::string("not well-formed");
        while (!error.empty() && error.back() == '\n') error.pop_back();
    }
    xmlFreeDoc(parsed);
    xmlFreeParserCtxt(context);
    return error;
}

}  // namespace sceneport::testing
