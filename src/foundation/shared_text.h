// SharedText: a text that its copies share until one of them changes.
//
// The gene copies of a genotype panel are long texts (two characters a
// locus), and the haplotype definitions that run preparation makes of them
// hold the very same texts: as plain strings, each definition would copy
// its gene copy's text and the data would take twice their size. A copy of
// a SharedText points at the same text; a change (through edit(), an
// assignment or swap()) first gives the changed copy a text of its own, so
// that no copy ever sees another's change.
//
// It reads as the my_string it holds: text(), length(), is_null(), and a
// my_string const& wherever one is taken. The reference and the pointer
// that text() returns last until this copy is changed or assigned.
#pragma once

#include <ostream>
#include <utility>

#include "foundation/copy_on_write.h"
#include "foundation/my_string.h"

namespace foundation {

class SharedText {
public:
    SharedText() = default;   // the empty text
    SharedText(char const* s) : text_(std::in_place, s) {}
    SharedText(my_string const& s) : text_(std::in_place, s) {}

    SharedText& operator=(char const* s)
    {
        text_.replace() = s;
        return *this;
    }
    SharedText& operator=(my_string const& s)
    {
        if (&s != &text_.get()) text_.replace() = s;
        return *this;
    }

    my_string const& str() const { return text_.get(); }
    operator my_string const&() const { return str(); }
    char const* text() const { return str().text(); }
    int length() const { return str().length(); }
    bool is_null() const { return str().is_null(); }

    // The text of this copy alone, to change in place: copied first when
    // other copies share it.
    my_string& edit() { return text_.edit(); }

    // Exchanges this copy's text with `text`'s storage; `text` is left
    // empty when other copies shared the text.
    void swap(my_string& text) { text_.replace().swap(text); }

    // Whether both copies hold one text (not merely equal ones).
    bool shares(SharedText const& other) const { return text_.shares(other.text_); }

private:
    CopyOnWrite<my_string> text_;
};

inline std::ostream& operator<<(std::ostream& os, SharedText const& text)
{
    return os << text.str();
}

}  // namespace foundation
