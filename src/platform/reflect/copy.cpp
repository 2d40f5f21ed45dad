/*
 * Copies one component into another by walking the same field list twice: a Reader walk puts the
 * source's public values on the tape, then a Writer walk assigns them to the target. Tape entries
 * carry no names, so a value finds its field by position alone. Both walks must therefore skip the
 * same fields, which is why they share copied() and TapeVisitor.
 */
#include "platform/reflect/copy.h"

#include "platform/scene/component.h"

namespace dg {

namespace {
bool copied(int flags) { return (flags & (kPrivate | kStatic)) == 0; }

/// Hands every value of a field list to `Self::one`, and every array's length to
/// `Self::array`; private and static fields (and arrays and structs) are passed over.
template <class Self>
class TapeVisitor : public FieldVisitor {
public:
    void visit(const char*, bool& v, int f) override { self().one(v, f); }
    void visit(const char*, int& v, int f) override { self().one(v, f); }
    void visit(const char*, float& v, int f) override { self().one(v, f); }
    void visit(const char*, std::string& v, int f) override { self().one(v, f); }
    void visit(const char*, char& v, int f) override { self().one(v, f); }
    void visit(const char*, Vec2& v, int f) override { self().one(v, f); }
    void visit(const char*, Vec3& v, int f) override { self().one(v, f); }
    void visit(const char*, Quat& v, int f) override { self().one(v, f); }
    void visit(const char*, Color& v, int f) override { self().one(v, f); }
    void visit(const char*, Rect& v, int f) override { self().one(v, f); }
    void visit(const char*, Mat4& v, int f) override { self().one(v, f); }
    void visit(const char*, ObjectRef& v, int f) override { self().one(v, f); }
    void visit_component(const char*, ComponentRefBase& v, bool (*)(Component*), const char*,
                         int f) override {
        self().one(v, f);
    }
    void visit(const char*, TextureRef& v, int f) override { self().one(v, f); }
    void visit(const char*, SoundRef& v, int f) override { self().one(v, f); }
    void visit(const char*, SkinRef& v, int f) override { self().one(v, f); }
    void visit(const char*, TemplateRef& v, int f) override { self().one(v, f); }
    void visit(const char*, ClipRef& v, int f) override { self().one(v, f); }
    bool begin_array(const char*, size_t& count, int f) override {
        if (!copied(f)) return false;
        // The length goes on the tape ahead of the elements. The Reader leaves count alone; the
        // Writer replaces it, and field() then resizes a vector to it. A source {5, 6} gives the
        // tape 2, 5, 6, and an empty target grows to two elements before they are visited.
        self().one(count, f);
        return true;
    }
    void end_array() override {}
    bool begin_struct(const char*, int f) override { return copied(f); }
    void end_struct() override {}

private:
    Self& self() { return static_cast<Self&>(*this); }
};
}  // namespace

class FieldCopier::Reader final : public TapeVisitor<Reader> {
public:
    Reader(Tape& t, std::vector<std::string>& strings) : tape_(t), strings_(strings) {}
    template <class V>
    void one(const V& v, int f) {
        if (copied(f)) tape_.emplace_back(v);
    }
    void one(const std::string& v, int f) {
        if (!copied(f)) return;
        // Slots are handed out from 0 in each copy: if an earlier one left two strings and this
        // one has three, only the third is added. The tape keeps an index because this growth can
        // move the strings.
        if (used_ == strings_.size()) strings_.emplace_back();
        strings_[used_].assign(v);  // into the storage an earlier copy left
        tape_.emplace_back(StringSlot{used_++});
    }

private:
    Tape& tape_;
    std::vector<std::string>& strings_;
    size_t used_ = 0;
};

class FieldCopier::Writer final : public TapeVisitor<Writer> {
public:
    Writer(const Tape& t, const std::vector<std::string>& strings) : tape_(t), strings_(strings) {}
    template <class V>
    void one(V& v, int f) {
        if (!copied(f) || next_ >= tape_.size()) return;
        // On a type mismatch the field keeps its value, but the entry is still used up so that
        // later fields stay in step.
        if (const V* p = std::get_if<V>(&tape_[next_])) v = *p;
        ++next_;
    }
    void one(std::string& v, int f) {
        if (!copied(f) || next_ >= tape_.size()) return;
        if (const StringSlot* p = std::get_if<StringSlot>(&tape_[next_])) v = strings_[p->index];
        ++next_;
    }

private:
    const Tape& tape_;
    const std::vector<std::string>& strings_;
    size_t next_ = 0;
};

void FieldCopier::copy(Component& from, Component& to) {
    // The Writer starts at entry 0, so values left from the previous copy would be taken first.
    // Old strings can stay, as only slots named on the new tape are read.
    tape_.clear();
    Reader r(tape_, strings_);
    from.fields(r);
    Writer w(tape_, strings_);
    to.fields(w);
}

}  // namespace dg
