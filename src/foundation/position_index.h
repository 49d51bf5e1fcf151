// PositionIndex: the first position of each key of a list, kept beside it.
//
// A list that is searched for a key each time an item is entered (the
// alleles of a locus by name, the haplotype definitions by content, the
// entries of a sample by definition) costs the square of its length when
// every search walks it. The index maps each key to the position of its
// first element, so that a lookup costs the same whatever the length of
// the list. Short lists are walked instead, which is quicker than hashing
// and keeps nothing beside them (a project may hold hundreds of thousands
// of one- or two-allele loci); the table is made once a lookup meets a list
// longer than scan_limit.
//
// The list stays the owner's: the index reads it through key_at(k), the
// key of position k. Before each lookup the table takes in the positions
// appended since the last one, so appending needs nothing from the owner;
// a list found shorter than the positions taken in is taken in anew. Any
// other change (a removal, a replaced or reordered element, a flush and
// refill, a changed key) must be followed by clear(). verify() tells
// whether the table agrees with the list.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace foundation {

// The hash of a text, for a table of std::string keys looked up by
// string_view without making a string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Whether the key at a walked position equals the key looked up. Texts of
// one length are told apart by their first characters before the library
// compares the rest: most texts walked are allele names of one or two
// characters, for which that call costs more than the comparison.
inline bool same_key(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a.substr(1) == b.substr(1)));
}

template <class A, class B>
bool same_key(A const& a, B const& b)
{
    return a == b;
}

template <class Key, class Hash = std::hash<Key>>
class PositionIndex {
public:
    // Lists of at most this many elements are walked.
    static constexpr long scan_limit = 16;

    // The position of the first of the n keys of the list that equals key,
    // -1 when none does.
    template <class K, class KeyAt>
    long find(K const& key, long n, KeyAt key_at)
    {
        if (table_ && n < table_->entered) table_.reset();
        if (!table_) {
            if (n <= scan_limit) {
                for (long k = 0; k < n; ++k)
                    if (same_key(key_at(k), key)) return k;
                return -1;
            }
            table_ = std::make_unique<Table>();
        }
        take_in(*table_, n, key_at);
        auto const at = table_->first.find(key);
        return at == table_->first.end() ? -1 : at->second;
    }

    // Forgets every position: the list changed other than by appending.
    void clear() { table_.reset(); }

    // True when the positions taken in are, for each of their keys, the
    // first position of that key in the list of n keys (a list shorter
    // than the positions taken in is taken in anew at the next lookup).
    template <class KeyAt>
    bool verify(long n, KeyAt key_at) const
    {
        if (!table_ || table_->entered > n) return true;
        Table fresh;
        take_in(fresh, table_->entered, key_at);
        return fresh.first == table_->first;
    }

private:
    struct Table {
        std::unordered_map<Key, long, Hash, std::equal_to<>> first;
        long entered = 0;   // positions taken in: 0 .. entered - 1
    };

    template <class KeyAt>
    static void take_in(Table& table, long n, KeyAt key_at)
    {
        for (; table.entered < n; ++table.entered) table.first.try_emplace(Key(key_at(table.entered)), table.entered);
    }

    std::unique_ptr<Table> table_;
};

// A PositionIndex of texts that keeps the hash of each text instead of a
// copy: for long keys (the contents of haplotype definitions, a whole
// sequence or a genotype panel line each), where copies would double the
// memory of the list. A lookup compares the texts of the positions whose
// hash matches. A position whose text changed since it was taken in (its
// hash no longer matches) is found on the way and makes the table start
// again from the list.
class TextPositionIndex {
public:
    static constexpr long scan_limit = PositionIndex<std::string, TextHash>::scan_limit;

    template <class KeyAt>
    long find(std::string_view key, long n, KeyAt key_at)
    {
        if (table_ && n < table_->entered) table_.reset();
        if (!table_) {
            if (n <= scan_limit) {
                for (long k = 0; k < n; ++k)
                    if (same_key(std::string_view(key_at(k)), key)) return k;
                return -1;
            }
            table_ = std::make_unique<Table>();
        }
        take_in(*table_, n, key_at);
        std::size_t const hash = TextHash{}(key);
        Search const found = search(*table_, key, hash, key_at);
        if (!found.stale) return found.position;
        table_ = std::make_unique<Table>();
        take_in(*table_, n, key_at);
        return search(*table_, key, hash, key_at).position;
    }

    void clear() { table_.reset(); }

    template <class KeyAt>
    bool verify(long n, KeyAt key_at) const
    {
        if (!table_ || table_->entered > n) return true;
        Table fresh;
        take_in(fresh, table_->entered, key_at);
        return fresh.first == table_->first;
    }

private:
    struct Table {
        std::unordered_multimap<std::size_t, long> first;   // hash of a text -> its first position
        long entered = 0;
    };
    struct Search {
        long position = -1;
        bool stale = false;   // a position's text no longer has its hash
    };

    // The first position of key, whose hash is `hash`.
    template <class KeyAt>
    static Search search(Table const& table, std::string_view key, std::size_t hash, KeyAt key_at)
    {
        auto const [from, to] = table.first.equal_range(hash);
        Search found;
        for (auto at = from; at != to; ++at) {
            std::string_view const text = key_at(at->second);
            if (text == key) {
                found.position = at->second;
                return found;
            }
            if (TextHash{}(text) != hash) found.stale = true;
        }
        return found;
    }

    template <class KeyAt>
    static void take_in(Table& table, long n, KeyAt key_at)
    {
        for (; table.entered < n; ++table.entered) {
            std::string_view const text = key_at(table.entered);
            std::size_t const hash = TextHash{}(text);
            if (search(table, text, hash, key_at).position < 0) table.first.emplace(hash, table.entered);
        }
    }

    std::unique_ptr<Table> table_;
};

}  // namespace foundation
