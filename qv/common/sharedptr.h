#pragma once
// A holder of an intrusively counted object (AddRef, and Release returning the count
// left; the object frees itself at 0).

#include <utility>

namespace qv::common {

template <typename T>
class SharedPtr {
public:
    SharedPtr() = default;
    SharedPtr(T* object) : myObject(object)
    {
        if (myObject)
            myObject->AddRef();
    }
    SharedPtr(const SharedPtr& other) : SharedPtr(other.myObject) {}
    SharedPtr(SharedPtr&& other) noexcept : myObject(std::exchange(other.myObject, nullptr)) {}
    ~SharedPtr() { Reset(); }

    SharedPtr& operator=(const SharedPtr& other)
    {
        // other may live inside the object released here: read it first.
        T* object = other.myObject;
        if (object)
            object->AddRef();
        Reset();
        myObject = object;
        return *this;
    }
    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        if (this != &other) {
            T* object = std::exchange(other.myObject, nullptr);
            Reset();
            myObject = object;
        }
        return *this;
    }

    // Takes over a reference the caller already holds.
    static SharedPtr Adopt(T* object)
    {
        SharedPtr p;
        p.myObject = object;
        return p;
    }

    void Reset()
    {
        if (T* object = std::exchange(myObject, nullptr))
            object->Release();
    }

    T* Get() const { return myObject; }
    T* operator->() const { return myObject; }
    T& operator*() const { return *myObject; }
    explicit operator bool() const { return myObject != nullptr; }

private:
    T* myObject = nullptr;
};

} // namespace qv::common
