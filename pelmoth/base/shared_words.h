// Words of the tables every search thread reads and writes without a lock
// (transposition and PV tables, move-ordering history and gains). Each is
// accessed as a whole atomic word, relaxed: a reader may see a stale value,
// and a 16-byte record may mix the halves of two writes, which its readers
// catch by the key check they make anyway.
#pragma once

#include <cstring>
#include <type_traits>

#include "base/types.h"

namespace pelmoth {

template <class T>
inline T load_shared(const T& word) {
    static_assert(std::is_integral_v<T>);
    return __atomic_load_n(&word, __ATOMIC_RELAXED);
}

template <class T>
inline void store_shared(T& word, T value) {
    static_assert(std::is_integral_v<T>);
    __atomic_store_n(&word, value, __ATOMIC_RELAXED);
}

// A 64-bit word that may alias the fields of a table record.
using RecordWord = u64 __attribute__((may_alias));

template <class R>
inline R load_record(const R* record) {
    static_assert(sizeof(R) == 16 && alignof(R) >= 8 && std::is_trivially_copyable_v<R>);
    const RecordWord* w = reinterpret_cast<const RecordWord*>(record);
    const u64 words[2] = {__atomic_load_n(w, __ATOMIC_RELAXED), __atomic_load_n(w + 1, __ATOMIC_RELAXED)};
    R out;
    std::memcpy(&out, words, sizeof out);
    return out;
}

template <class R>
inline void store_record(R* record, const R& value) {
    static_assert(sizeof(R) == 16 && alignof(R) >= 8 && std::is_trivially_copyable_v<R>);
    u64 words[2];
    std::memcpy(words, &value, sizeof words);
    RecordWord* w = reinterpret_cast<RecordWord*>(record);
    __atomic_store_n(w, words[0], __ATOMIC_RELAXED);
    __atomic_store_n(w + 1, words[1], __ATOMIC_RELAXED);
}

}  // namespace pelmoth
