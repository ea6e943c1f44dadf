#pragma once
// How an event travels through the statechart runtime: its payload, its 16-bit
// key and what the payload is. Conditions and actions receive a pointer to it.

#include <cstdint>

class Object;

struct StatechartEventRef {
    // Payload kinds (bits 0-1 of Flags).
    static constexpr uint16_t kPlain = 0;      // no payload object (a caller's argument pointer may ride along)
    static constexpr uint16_t kObject = 1;     // a reflected object
    static constexpr uint16_t kClassData = 2;  // plain data of a reflected class: refused
    static constexpr uint16_t kEmpty = 3;      // the empty reference
    static constexpr uint16_t kKindMask = 3;
    static constexpr uint16_t kOwned = 4;      // the reference owns its payload

    void* Payload = nullptr;
    uint16_t Key = 0;
    uint16_t Flags = kEmpty;

    uint16_t GetKind() const { return Flags & kKindMask; }
    bool OwnsPayload() const { return (Flags & kOwned) != 0; }

    static StatechartEventRef Plain(uint16_t key, void* argument = nullptr) { return {argument, key, kPlain}; }
    static StatechartEventRef EmptyRef() { return {nullptr, 0, kEmpty}; }

    // The copy that queues and sniffers keep: an object payload is cloned, the
    // copy always owns its payload. Class data cannot be copied here (nothing
    // maps a key to its class): it asserts and gives an empty reference.
    StatechartEventRef Duplicate() const;
    // Deletes an owned object payload; afterwards the reference is empty.
    void Release();
};
