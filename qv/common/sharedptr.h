#pragma once
// A holder of an object with an intrusive reference count (Shared): copies add a
// reference, and the holder whose Release sees 0 destroys the object. Copies of one
// object may be made and dropped on several threads at once; one SharedPtr variable is
// not itself safe for concurrent assignment.

#include <utility>

namespace qv::common {

template <typename T>
class SharedPtr {
public:
    SharedPtr() = default;
    // Shares: adds a reference.
    SharedPtr(T* object) : myObject(object)
    {
        if (myObject)
            myObject->AddRef();
    }
    SharedPtr(const SharedPtr& other) : SharedPtr(other.myObject) {}
    SharedPtr(SharedPtr&& other) noexcept : myObject(std::exchange(other.myObject, nullptr)) {}
    ~SharedPtr() { Reset(); }

    SharedPtr& operator=(const SharedPtr& other) { return Assign(other.myObject); }
    SharedPtr& operator=(T* object) { return Assign(object); }
    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        if (this != &other) {
            T* object = std::exchange(other.myObject, nullptr);
            T* old = std::exchange(myObject, object);
            ReleaseObject(old);
        }
        return *this;
    }

    // Takes over a reference the caller already holds (a new object's count of 1).
    static SharedPtr Adopt(T* object)
    {
        SharedPtr p;
        p.myObject = object;
        return p;
    }

    void Reset() { ReleaseObject(std::exchange(myObject, nullptr)); }

    T* Get() const { return myObject; }
    T* operator->() const { return myObject; }
    T& operator*() const { return *myObject; }
    explicit operator bool() const { return myObject != nullptr; }

    bool operator==(const SharedPtr& other) const { return myObject == other.myObject; }
    bool operator!=(const SharedPtr& other) const { return myObject != other.myObject; }
    bool operator<(const SharedPtr& other) const { return myObject < other.myObject; }
    bool operator==(const T* object) const { return myObject == object; }

private:
    // Same pointer: nothing. Otherwise store, add a reference, then release the old one
    // (the source may live inside the object released).
    SharedPtr& Assign(T* object)
    {
        if (object == myObject)
            return *this;
        T* old = myObject;
        myObject = object;
        if (object)
            object->AddRef();
        ReleaseObject(old);
        return *this;
    }

    static void ReleaseObject(T* object)
    {
        if (object && object->Release() == 0)
            object->Destroy();
    }

    T* myObject = nullptr;
};

} // namespace qv::common
