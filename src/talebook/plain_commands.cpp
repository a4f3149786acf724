#include "talebook/plain_commands.h"

#include "talebook/command_forms.h"
#include "talebook/contents_visitor.h"

namespace talebook {

Element TBStopbgm::toElement() const { return Element("tb_stopbgm"); }
void TBStopbgm::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

Element TBClose::toElement() const { return Element("tb_close"); }
void TBClose::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

Element TBStopAllse::toElement() const { return Element("tb_stop_allse"); }
void TBStopAllse::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

Element TBNop::toElement() const { return textElement("tb_nop", text_); }
void TBNop::appendCompact(std::string& out) const { appendElementWithText(out, "tb_nop", nullptr, text_); }
void TBNop::accept(ContentsVisitor& visitor) const { visitor.visit(*this); }

}  // namespace talebook
