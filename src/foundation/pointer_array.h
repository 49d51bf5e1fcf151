// MY_TIArrayAsVector and MY_TISArrayAsVector: growable arrays of pointers
// that own what they point to.
//
// They hold the loci and alleles of the allele database, haplotype
// definitions, a sample's haplotypes and phenotypes, a phenotype's
// genotypes, the project's samples, stored AMOVA results and tree nodes.
// By default an array owns its elements: Flush, Detach and the destructor
// delete the elements they drop. A caller that only borrows its elements
// calls set_owns_elements(false) right after construction; the array then
// never deletes anything. A slot in use may hold null; every deleting
// operation skips null slots, and slots past count() are always null.
//
// The block starts with upper + 1 slots and grows by the step (delta), or
// by half its size once that is more, when an append finds it full. Find answers INT_MAX, the not-found index,
// when no element equals the one sought (by the element's operator==), and
// Detach(INT_MAX) does nothing, so Detach(Find(x)) is safe.
//
// Index access beyond the block is reported as "array out of bounds" and
// hands out a spare slot so that the caller does not crash; the spare slot
// is reset to null at every such access, so whatever is written there is
// neither read back as data nor deleted (a pointer written there is the
// caller's to free).
//
// An Add that cannot grow the block reports "not enough memory", keeps the
// elements already stored and does not store the new one: an owning array
// deletes it at once (it took the element over), a borrowing one leaves it
// to the caller. Reallocate ends the process when memory runs out, as the
// value array does.
//
// MY_TISArrayAsVector keeps its elements in the order of sort_order<T>
// (value_array.h) as they are added: a new element moves towards the front
// while it sorts strictly before its predecessor, so equal elements keep
// their insertion order. Use it through its own type: it hides Add and Flush
// without virtual dispatch.
#pragma once

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "foundation/value_array.h"

template <class T>
class MY_TIArrayAsVector {
public:
    // Capacity upper + 1, growth step delta, owning its elements.
    MY_TIArrayAsVector(long const& upper, long const& delta)
        : items_(foundation::allocate_or_exit<T*>(foundation::slots_for_upper(upper))),
          capacity_(foundation::slots_for_upper(upper)),
          initial_capacity_(capacity_),
          delta_(delta)
    {
    }

    MY_TIArrayAsVector(MY_TIArrayAsVector const&) = delete;
    MY_TIArrayAsVector& operator=(MY_TIArrayAsVector const&) = delete;

    ~MY_TIArrayAsVector() { drop_from(0); }

    long count() const { return count_; }
    long capacity() const { return capacity_; }
    long initial_capacity() const { return initial_capacity_; }
    long delta() const { return delta_; }
    T** items() { return items_.get(); }
    T* const* items() const { return items_.get(); }
    bool owns_elements() const { return owns_elements_; }
    void set_owns_elements(bool owns) { owns_elements_ = owns; }

    // Sets the number of slots in use. Raising it exposes null slots;
    // lowering it drops the elements past n as Flush does. A value outside
    // 0 .. capacity() is reported as out of bounds and changes nothing.
    void set_count(long n)
    {
        if (n < 0 || n > capacity_) {
            foundation::report_out_of_bounds("MY_TIArrayAsVector::set_count()");
            return;
        }
        if (n < count_)
            drop_from(n);
        else
            count_ = n;
    }

    // Appends element, growing the block by delta when it is full; returns
    // the new count, or 0 when the block could not grow (see above).
    long Add(T* element) { return append(element, "MY_TIArrayAsVector::Add()") ? count_ : 0; }

    // The slot at index i. An index from count() to capacity() - 1 raises
    // count() to i + 1, so writing at count() appends. Any other index is
    // reported and gets the spare slot, reset to null.
    T*& operator[](long i)
    {
        if (i < 0 || i >= capacity_) {
            foundation::report_out_of_bounds("MY_TIArrayAsVector::operator[]");
            spare_slot_ = nullptr;
            return spare_slot_;
        }
        if (i >= count_) count_ = i + 1;
        return items_[i];
    }

    // Reads the slot at index i (null past count()); an index outside the
    // block is reported and reads as null.
    T* operator[](long i) const
    {
        if (i < 0 || i >= capacity_) {
            foundation::report_out_of_bounds("MY_TIArrayAsVector::operator[]");
            return nullptr;
        }
        return items_[i];
    }

    // Drops every element (deleting it when owning); the block stays.
    void Flush() { drop_from(0); }

    // Drops the element at index (deleting it when owning) and closes the
    // gap; returns 1. An index outside 0 .. count() - 1, INT_MAX included,
    // does nothing and returns 0.
    int Detach(int const& index)
    {
        if (index < 0 || index >= count_) return 0;
        T* const dropped = items_[index];
        std::copy(items_.get() + index + 1, items_.get() + count_, items_.get() + index);
        items_[--count_] = nullptr;
        if (owns_elements_) delete dropped;
        return 1;
    }

    // Drops, in one pass, every element for which drop(element) holds
    // (deleting it when owning); the others, null slots included, move
    // forward in their order and the slots left behind are cleared.
    template <class Drop>
    void remove_if(Drop drop)
    {
        long kept = 0;
        for (long i = 0; i < count_; ++i) {
            T* const element = items_[i];
            items_[i] = nullptr;
            if (element != nullptr && drop(*element)) {
                if (owns_elements_) delete element;
                continue;
            }
            items_[kept++] = element;
        }
        count_ = kept;
    }

    // Replaces the block by n + 1 empty slots without deleting any element:
    // an owning caller flushes first. Ends the process when memory runs out.
    void Reallocate(int const& n)
    {
        if (!replace_storage(static_cast<long>(n) + 1)) foundation::exit_out_of_memory();
    }

    // Index of the first element in use equal to *element; INT_MAX when
    // there is none.
    int Find(T const* element) const
    {
        if (element == nullptr) return INT_MAX;
        for (long k = 0; k < count_; ++k)
            if (items_[k] != nullptr && *items_[k] == *element) return static_cast<int>(k);
        return INT_MAX;
    }

    // Sorts base[1] .. base[n] by the pointed-to elements in the order of
    // sort_order<T>; base[0] is untouched. The range holds no null slot.
    static void heapsort(int n, T** base)
    {
        foundation::heap_sort_one_based(n, base, [](T* const& a, T* const& b) {
            return sort_order<T>::before(*b, *a);
        });
    }

protected:
    // Appends element, growing the block when full. When it cannot grow,
    // reports from `where`, deletes element when owning and returns false.
    [[nodiscard]] bool append(T* element, char const* where)
    {
        if (count_ == capacity_) {
            long const size = foundation::grown_size(count_, delta_);
            std::unique_ptr<T*[]> fresh = foundation::try_copy(items_.get(), count_, size);
            if (!fresh) {
                foundation::report_no_memory(where);
                if (owns_elements_) delete element;
                return false;
            }
            items_ = std::move(fresh);
            capacity_ = size;
        }
        items_[count_++] = element;
        return true;
    }

    // Releases the block (not the elements) and makes one of `slots` empty
    // slots. When memory runs out the array is left empty without a block
    // (capacity 0) and the result is false.
    [[nodiscard]] bool replace_storage(long slots)
    {
        items_.reset();
        capacity_ = count_ = 0;
        items_ = foundation::try_allocate<T*>(slots);
        if (!items_) return false;
        capacity_ = slots;
        return true;
    }

private:
    // Empties the slots from index `from` on, deleting their elements when
    // owning; count() becomes `from`.
    void drop_from(long from)
    {
        for (long k = from; k < count_; ++k) {
            if (owns_elements_) delete items_[k];
            items_[k] = nullptr;
        }
        count_ = from;
    }

    std::unique_ptr<T*[]> items_;
    long capacity_ = 0;
    long count_ = 0;
    long initial_capacity_ = 0;
    long delta_ = 0;
    // One spare slot for all arrays of the type: it is reset at every
    // access that hands it out, so no array reads what another wrote there,
    // and an array of an allele database (one per site of a sequence)
    // carries no slot of its own.
    static inline T* spare_slot_ = nullptr;
    bool owns_elements_ = true;
};

template <class T>
class MY_TISArrayAsVector : public MY_TIArrayAsVector<T> {
public:
    MY_TISArrayAsVector(long const& upper, long const& delta) : MY_TIArrayAsVector<T>(upper, delta) {}

    // Appends element and moves it towards the front while it sorts
    // strictly before its predecessor; returns its final index, or -1 when
    // the block could not grow (the element is then treated as by the
    // plain Add).
    long Add(T* element)
    {
        if (!this->append(element, "MY_TISArrayAsVector::Add()")) return -1;
        T** slots = this->items();
        long f = this->count() - 1;
        for (; f > 0 && sorts_before(slots[f], slots[f - 1]); --f) std::swap(slots[f], slots[f - 1]);
        return f;
    }

    // Drops every element as the plain Flush does, then starts again with a
    // block of initial_capacity() slots (none, capacity 0, when memory runs
    // out).
    void Flush()
    {
        MY_TIArrayAsVector<T>::Flush();
        if (!this->replace_storage(this->initial_capacity()))
            foundation::report_no_memory("MY_TISArrayAsVector::Flush()");
    }

private:
    // A null slot never moves and stops a moving element.
    static bool sorts_before(T const* a, T const* b)
    {
        return a != nullptr && b != nullptr && sort_order<T>::before(*a, *b);
    }
};

// Moves every element of from to the end of to, in order; from keeps its
// owning flag and is left empty. When to cannot grow (reported by to)
// std::bad_alloc is thrown; the elements not yet taken stay in from, and
// each element is then held by exactly one of the two (an owning to has
// deleted the one it could not take).
template <class T>
void move_elements(MY_TIArrayAsVector<T>& from, MY_TIArrayAsVector<T>& to)
{
    long moved = 0;
    bool failed = false;
    for (; moved < from.count(); ++moved)
        if (to.Add(from[moved]) == 0) {
            failed = true;
            break;
        }
    long const gone = moved + (failed && to.owns_elements() ? 1 : 0);
    bool const owns = from.owns_elements();
    from.set_owns_elements(false);
    if (gone == from.count())
        from.Flush();
    else
        for (long k = 0; k < gone; ++k) from.Detach(0);
    from.set_owns_elements(owns);
    if (failed) throw std::bad_alloc();
}
