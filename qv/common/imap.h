#pragma once
// A map from a terminated text key (8-bit or 16-bit characters) to a value.

namespace qv::common {

template <typename K, typename V>
class IMap {
public:
    virtual ~IMap() = default;
    // Replaces the value of a present key, else inserts a copy of the key.
    virtual void Set(K key, const V& value) = 0;
    virtual void Remove(K key) = 0;
    // True and out written when the key is present; out untouched otherwise.
    virtual bool Get(K key, V& out) const = 0;
};

} // namespace qv::common
