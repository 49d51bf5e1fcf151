// MY_TArrayAsVector: the growable array of values.
//
// Holds numbers, flags, borrowed pointers, strings and small records in one
// contiguous block that it owns. The block starts with room for upper + 1
// elements and grows whenever an append finds it full: by the step (delta)
// while the block is small, by half its size once that is more, so that a
// block filled one element at a time is copied a bounded number of times
// per element whatever the step. Every slot of the block holds a constructed element (numbers start
// at zero); the slots at count() and beyond exist but are not in use. A
// pointer element is only borrowed: this array never deletes what it points
// to (the owning arrays are in pointer_array.h).
//
// The heap sort works on a one-based view of a block: heapsort(n, base)
// sorts base[1] .. base[n] and never reads or writes base[0]. The order of
// every sort of the containers comes from sort_order<T> (below), which an
// element type with its own order specialises once, next to its definition.
//
// Running out of memory while the block is built, grown or reallocated
// ends the process with "tavicore: out of memory" on standard error and a
// failure status: the run cannot go on without the array.
#pragma once

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <utility>

// The order in which the containers sort elements of type T: before(a, b)
// is true when a sorts strictly before b. The default is ascending by
// operator<. An element type with another order specialises the struct in
// its own header, for example a record kept by decreasing count:
//
//   template <> struct sort_order<Rec> {
//       static bool before(Rec const& a, Rec const& b) { return a.count > b.count; }
//   };
template <class T>
struct sort_order {
    static bool before(T const& a, T const& b) { return a < b; }
};

namespace foundation {

// Writes "tavicore: out of memory" to standard error, allocating nothing.
void say_out_of_memory();

// Writes "tavicore: out of memory" to standard error and ends the process
// with a failure status.
[[noreturn]] void exit_out_of_memory();

// Reports "array out of bounds" (ERROR) and "not enough memory" (ERROR, for
// failures the caller survives) from the container operation `where`.
void report_out_of_bounds(char const* where);
void report_no_memory(char const* where);

// Slots of a container built with the upper bound upper; -1, a size no
// allocation accepts, when upper + 1 does not fit.
inline long slots_for_upper(long upper)
{
    return upper == LONG_MAX ? -1 : upper + 1;
}

// Size of a full block of count slots after one growth step. A step below 1
// still grows by one slot, so an append never writes past the block; -1
// when the sum does not fit.
inline long grown_size(long count, long delta)
{
    // Grows by the step, or by half the count once that is larger, so that
    // appending n elements one by one copies O(n) elements, not O(n^2).
    long const step = std::max({delta, count / 2, 1L});
    return count > LONG_MAX - step ? -1 : count + step;
}

// n value-initialised elements, or null when n is negative or memory runs
// out.
template <class T>
std::unique_ptr<T[]> try_allocate(long n)
{
    if (n < 0) return nullptr;
    try {
        return std::unique_ptr<T[]>(new T[static_cast<std::size_t>(n)]());
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

template <class T>
std::unique_ptr<T[]> allocate_or_exit(long n)
{
    std::unique_ptr<T[]> block = try_allocate<T>(n);
    if (!block) exit_out_of_memory();
    return block;
}

// A block of n elements whose first `copied` ones are assigned from source
// (copied <= n), the rest default; null when memory runs out.
template <class T>
std::unique_ptr<T[]> try_copy(T const* source, long copied, long n)
{
    std::unique_ptr<T[]> block = try_allocate<T>(n);
    if (!block) return nullptr;
    try {
        std::copy_n(source, copied, block.get());
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
    return block;
}

// Lets the moving element sink from position i of the heap base[1..ir].
template <class E, class Later>
void sift_down(E* base, long i, long ir, E moving, Later later)
{
    for (long j = 2 * i; j <= ir; j *= 2) {
        if (j < ir && later(base[j + 1], base[j])) ++j;
        if (!later(base[j], moving)) break;
        base[i] = std::move(base[j]);
        i = j;
    }
    base[i] = std::move(moving);
}

// Heap sort of base[1] .. base[n]; later(a, b) is true when a comes strictly
// later than b. base[0] is neither read nor written. Every comparison is
// strict, so equal keys end in the one arrangement these fixed steps give:
// the sort is not stable, and stored results depend on that arrangement.
template <class E, class Later>
void heap_sort_one_based(long n, E* base, Later later)
{
    if (n < 2) return;
    long l = n / 2 + 1;
    long ir = n;
    for (;;) {
        if (l > 1) {
            --l;
            sift_down(base, l, ir, E(std::move(base[l])), later);
            continue;
        }
        E moving(std::move(base[ir]));
        base[ir] = std::move(base[1]);
        if (--ir == 1) {
            base[1] = std::move(moving);
            return;
        }
        sift_down(base, 1, ir, std::move(moving), later);
    }
}

}  // namespace foundation

template <class T>
class MY_TArrayAsVector {
public:
    // Capacity 11, growth step 10.
    MY_TArrayAsVector() : MY_TArrayAsVector(10, 10) {}

    // Capacity upper + 1, growth step delta.
    MY_TArrayAsVector(long const& upper, long const& delta)
        : items_(foundation::allocate_or_exit<T>(foundation::slots_for_upper(upper))),
          capacity_(foundation::slots_for_upper(upper)),
          initial_capacity_(capacity_),
          delta_(delta)
    {
    }

    // Deep copies; assignment keeps the target's initial capacity and
    // leaves a container assigned to itself unchanged.
    MY_TArrayAsVector(MY_TArrayAsVector const& other) : initial_capacity_(other.initial_capacity_)
    {
        copy_from(other);
    }

    MY_TArrayAsVector& operator=(MY_TArrayAsVector const& other)
    {
        if (this != &other) copy_from(other);
        return *this;
    }

    ~MY_TArrayAsVector() = default;

    long count() const { return count_; }
    long capacity() const { return capacity_; }
    long initial_capacity() const { return initial_capacity_; }
    long delta() const { return delta_; }
    T* items() { return items_.get(); }
    T const* items() const { return items_.get(); }

    // Sets the number of elements in use, for a caller that filled the
    // block through operator[] after Reallocate. A value outside
    // 0 .. capacity() is reported as out of bounds and changes nothing.
    void set_count(long n)
    {
        if (n < 0 || n > capacity_) {
            foundation::report_out_of_bounds("MY_TArrayAsVector::set_count()");
            return;
        }
        count_ = n;
    }

    // Appends a copy of value, growing the block by delta when it is full;
    // returns the new count.
    long Add(T const& value)
    {
        if (count_ < capacity_) {
            items_[count_] = value;
        } else {
            T kept(value);   // value may live in the block about to be replaced
            if (Resize(foundation::grown_size(count_, delta_)) == 0) foundation::exit_out_of_memory();
            items_[count_] = std::move(kept);
        }
        return ++count_;
    }

    // The element at index i, unchecked: callers keep i below count(), or
    // below capacity() while they fill a block prepared by Reallocate.
    T& operator[](long i) { return items_[i]; }
    T const& operator[](long i) const { return items_[i]; }

    // Replaces the block by n default elements: capacity n, count 0. The
    // initial capacity and the growth step stay.
    void Reallocate(int const& n)
    {
        long const size = n;
        items_.reset();
        capacity_ = count_ = 0;
        items_ = foundation::allocate_or_exit<T>(size);
        capacity_ = size;
    }

    // Replaces the block by n elements, the first min(n, capacity) of them
    // copied from the old block and the rest default; returns n. When the
    // new block cannot be made it returns 0 and nothing changes. A block
    // smaller than count() cuts count() down to n.
    long Resize(long const& n)
    {
        long const size = n;
        std::unique_ptr<T[]> fresh = foundation::try_copy(items_.get(), std::min(size, capacity_), size);
        if (!fresh) return 0;
        items_ = std::move(fresh);
        capacity_ = size;
        count_ = std::min(count_, size);
        return size;
    }

    // Sorts base[1] .. base[n] by sort_order<T>; base[0] is untouched.
    static void heapsort(int n, T* base)
    {
        foundation::heap_sort_one_based(n, base, [](T const& a, T const& b) {
            return sort_order<T>::before(b, a);
        });
    }

    // Sorts the elements in use: the first element that sorts before all
    // others goes to index 0, then the one-based heap sort starting at the
    // block sorts indices 1 .. count() - 1.
    void quickSortArray()
    {
        if (count_ < 2) return;
        long first = 0;
        for (long k = 1; k < count_; ++k)
            if (sort_order<T>::before(items_[k], items_[first])) first = k;
        using std::swap;
        swap(items_[0], items_[first]);
        heapsort(static_cast<int>(count_ - 1), items_.get());
    }

private:
    // Takes the other's block size, count and step; the initial capacity
    // stays.
    void copy_from(MY_TArrayAsVector const& other)
    {
        std::unique_ptr<T[]> fresh = foundation::try_copy(other.items_.get(), other.count_, other.capacity_);
        if (!fresh) foundation::exit_out_of_memory();
        items_ = std::move(fresh);
        capacity_ = other.capacity_;
        count_ = other.count_;
        delta_ = other.delta_;
    }

    std::unique_ptr<T[]> items_;
    long capacity_ = 0;
    long initial_capacity_ = 0;
    long count_ = 0;
    long delta_ = 0;
};
