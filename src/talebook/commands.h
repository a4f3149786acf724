#pragma once
// Every command class of a Talebook document's contents, and the visitor
// through which the reverse conversion walks them.
#include "talebook/attribute_commands.h"
#include "talebook/command.h"
#include "talebook/contents_visitor.h"
#include "talebook/nav.h"
#include "talebook/paragraph.h"
#include "talebook/plain_commands.h"
#include "talebook/text_commands.h"
