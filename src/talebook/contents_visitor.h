#pragma once
// The visitor through which the reverse conversion walks a document's
// commands: one visit per command class that a script line can come from.
namespace talebook {

class TBStopbgm;
class Img;
class Fg;
class Audio;
class Br;
class Text;
class Nav;
class A;
class Ruby;
class TBClose;
class TBWait;
class Video;
class TBLet;
class TBNop;
class TBStopAllse;
class Input;
class Blank;

class ContentsVisitor {
public:
    virtual ~ContentsVisitor() = default;
    virtual void visit(const TBStopbgm& command) = 0;
    virtual void visit(const Img& command) = 0;
    virtual void visit(const Fg& command) = 0;
    virtual void visit(const Audio& command) = 0;
    virtual void visit(const Br& command) = 0;
    virtual void visit(const Text& command) = 0;
    virtual void visit(const Nav& command) = 0;
    virtual void visit(const A& command) = 0;
    virtual void visit(const Ruby& command) = 0;
    virtual void visit(const TBClose& command) = 0;
    virtual void visit(const TBWait& command) = 0;
    virtual void visit(const Video& command) = 0;
    virtual void visit(const TBLet& command) = 0;
    virtual void visit(const TBNop& command) = 0;
    virtual void visit(const TBStopAllse& command) = 0;
    virtual void visit(const Input& command) = 0;
    virtual void visit(const Blank& command) = 0;
};

}  // namespace talebook
