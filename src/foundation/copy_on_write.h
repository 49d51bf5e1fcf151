// CopyOnWrite: a value that its copies share until one of them changes.
//
// A copy points at the same value; edit() and replace() first give the
// changed copy a value of its own, so that no copy ever sees another's
// change. The long texts of gene copies and their coded alleles are held
// this way, so that the haplotype definitions made of them cost nothing
// beside them. Not for use across threads.
#pragma once

#include <memory>
#include <utility>

namespace foundation {

template <class T>
class CopyOnWrite {
public:
    CopyOnWrite() = default;   // T(), held by no copy
    // A value of its own made of args.
    template <class... Args>
    explicit CopyOnWrite(std::in_place_t, Args&&... args) : value_(std::make_shared<T>(std::forward<Args>(args)...))
    {
    }

    T const& get() const { return value_ ? *value_ : empty(); }

    // The value of this copy alone, to change in place: copied first when
    // other copies share it.
    T& edit()
    {
        if (!value_)
            value_ = std::make_shared<T>();
        else if (value_.use_count() > 1)
            value_ = std::make_shared<T>(*value_);
        return *value_;
    }

    // A value of this copy alone whose old value may be dropped: the
    // storage is reused when nothing else holds it.
    T& replace()
    {
        if (!value_ || value_.use_count() > 1) value_ = std::make_shared<T>();
        return *value_;
    }

    void reset() { value_.reset(); }

    // Whether both copies hold one value (not merely equal ones).
    bool shares(CopyOnWrite const& other) const { return value_ && value_ == other.value_; }

private:
    static T const& empty()
    {
        static T const none;
        return none;
    }

    std::shared_ptr<T> value_;   // null for T()
};

}  // namespace foundation
